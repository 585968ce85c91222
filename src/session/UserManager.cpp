/*
 * Holds the session in three places: the token, user mark and form values in members, the
 * remembered login in QSettings, and the password in the SecretStore passed in. Only the instance
 * held by sharedInstance() posts the token-changed notice, so other instances leave the API client
 * alone. The phone, name and uuid getters read the settings, so a value shows there only after
 * saveUserInfo or savePhone writes it.
 */
#include "session/UserManager.h"

#include "foundation/ContextCallback.h"
#include "foundation/KeychainSecretStore.h"
#include "foundation/NotificationCenter.h"

#include <QSettings>

namespace {

const QString kPhoneKey = QStringLiteral("KOPhone");
const QString kLoginNameKey = QStringLiteral("KOLoginName");
const QString kUserNameKey = QStringLiteral("KOUserName");
const QString kAgoraUidKey = QStringLiteral("KOAgroaUid");
const QString kUserUuidKey = QStringLiteral("KOUserUuid");
const QString kRememberPasswordKey = QStringLiteral("KOIsRemeberPassword");
const QString kAutoLoginKey = QStringLiteral("KOIsAutoLogin");
// The name of the remembered password in the secret store.
const QString kPasswordSecret = QStringLiteral("password");

// A function-local static, built empty; resetForTesting replaces it by assignment, which destroys
// the previous manager.
std::unique_ptr<UserManager> &sharedInstance()
{
    static std::unique_ptr<UserManager> instance;
    return instance;
}

QString storedText(const QString &key)
{
    // A fresh QSettings for each read; an absent key gives an empty string.
    return QSettings().value(key).toString();
}

// An empty text removes the key, so a missing value reads as missing.
void storeText(QSettings &settings, const QString &key, const QString &value)
{
    // For example, a login answer without a phone removes the remembered phone rather than storing
    // an empty one.
    if (value.isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, value);
}

void storeFlag(const QString &key, bool value)
{
    // Synced at once, so the option reaches storage right after the change.
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

// The API client, above this layer, takes the new token on this notice.
void refreshAuthorization()
{
    NotificationCenter::defaultCenter().post(Notifications::kSessionTokenChanged);
}

} // namespace

UserManager &UserManager::sharedManager()
{
    // Built lazily over the keychain store on the first call; later calls return the same object.
    auto &instance = sharedInstance();
    if (!instance)
        instance = std::make_unique<UserManager>(std::make_unique<KeychainSecretStore>());
    return *instance;
}

void UserManager::resetForTesting(std::unique_ptr<SecretStore> secretStore)
{
    // The notice is posted after the swap, when sharedManager() already returns the new instance
    // with its empty token.
    sharedInstance() = std::make_unique<UserManager>(std::move(secretStore));
    refreshAuthorization();
}

UserManager::UserManager(std::unique_ptr<SecretStore> secretStore, QObject *parent)
    : QObject(parent)
    , m_secretStore(std::move(secretStore))
{
}

UserManager::~UserManager() = default;

QString UserManager::token() const
{
    return m_token;
}

void UserManager::setToken(const QString &token)
{
    m_token = token;
    if (this == sharedInstance().get())
        refreshAuthorization();
}

bool UserManager::isLogin() const
{
    // Derived from the token alone: saveUserInfo with a token makes it true, loginOut makes it
    // false.
    return !m_token.isEmpty();
}

void UserManager::setIsLogin(bool isLogin)
{
    m_isLoginFlag = isLogin;
}

QString UserManager::userMask() const
{
    // Example: with no mark set and phone 12345 remembered, the mark is "12345student"; with no
    // phone remembered it is just "student".
    return m_userMask.value_or(phone() + QStringLiteral("student"));
}

void UserManager::setUserMask(const QString &userMask)
{
    m_userMask = userMask;
}

bool UserManager::isQRCodeLogin() const
{
    // A set mark counts as a QR-code login even when it is empty; loginOut clears it.
    return m_userMask.has_value();
}

bool UserManager::isFirst() const
{
    return m_isFirst;
}

void UserManager::setIsFirst(bool isFirst)
{
    m_isFirst = isFirst;
}

QString UserManager::name() const
{
    return m_name;
}

void UserManager::setName(const QString &name)
{
    m_name = name;
}

QString UserManager::chatId() const
{
    return m_chatId;
}

void UserManager::setChatId(const QString &chatId)
{
    m_chatId = chatId;
}

quint64 UserManager::agoraUid() const
{
    return m_agoraUid;
}

void UserManager::setAgoraUid(quint64 agoraUid)
{
    m_agoraUid = agoraUid;
}

QString UserManager::phone() const
{
    return storedText(kPhoneKey);
}

void UserManager::setPhone(const QString &phone)
{
    m_phone = phone;
}

void UserManager::savePhone(const QString &phone)
{
    // An empty phone leaves the remembered one in place, whereas saveUserInfo removes it.
    if (!phone.isEmpty())
        QSettings().setValue(kPhoneKey, phone);
}

QString UserManager::loginName() const
{
    return storedText(kLoginNameKey);
}

void UserManager::setLoginName(const QString &loginName)
{
    m_loginName = loginName;
}

QString UserManager::userName() const
{
    return storedText(kUserNameKey);
}

void UserManager::setUserName(const QString &userName)
{
    m_userName = userName;
}

QString UserManager::userUuid() const
{
    return storedText(kUserUuidKey);
}

void UserManager::setUserUuid(const QString &userUuid)
{
    m_userUuid = userUuid;
}

QString UserManager::password() const
{
    return m_password;
}

void UserManager::setPassword(const QString &password)
{
    m_password = password;
}

void UserManager::loadPassword(QObject *context, std::function<void(const QString &password)> done)
{
    // A password in memory wins and is handed over at once, without asking the store.
    if (!m_password.isEmpty()) {
        if (done)
            done(m_password);
        return;
    }
    // Otherwise the store is asked and done runs from its answer; the store call takes this
    // manager as context, and done is tied to the caller's context.
    m_secretStore->readSecret(kPasswordSecret, this,
                              [this, done = ContextCallback::tie(context, std::move(done))](
                                  const std::optional<QString> &secret) {
                                  // The form may have changed the password while the store was asked.
                                  if (m_password.isEmpty() && secret)
                                      m_password = *secret;
                                  // done gets whatever memory holds now: the stored secret, a
                                  // password typed meanwhile, or empty when the store had nothing.
                                  if (done)
                                      done(m_password);
                              });
}

bool UserManager::isRemeberPassword() const
{
    return QSettings().value(kRememberPasswordKey, false).toBool();
}

void UserManager::setIsRemeberPassword(bool isRemeberPassword)
{
    storeFlag(kRememberPasswordKey, isRemeberPassword);
    // Turning the option on stores nothing yet; the password is written at the next saveUserInfo.
    if (!isRemeberPassword)
        m_secretStore->removeSecret(kPasswordSecret, this, {});
}

bool UserManager::isAutoLogin() const
{
    return QSettings().value(kAutoLoginKey, false).toBool();
}

void UserManager::setIsAutoLogin(bool isAutoLogin)
{
    storeFlag(kAutoLoginKey, isAutoLogin);
}

void UserManager::saveUserInfo(const UserModel &model)
{
    // Without a token nothing is stored and no notice is posted.
    if (model.token.isEmpty())
        return;
    setToken(model.token);
    QSettings settings;
    storeText(settings, kPhoneKey, model.phone);
    storeText(settings, kLoginNameKey, model.loginName);
    storeText(settings, kUserNameKey, model.userName);
    // Written even when 0, unlike the text values, which are removed when empty.
    settings.setValue(kAgoraUidKey, model.agoraUid);
    storeText(settings, kUserUuidKey, model.userUuid);
    settings.sync();

    // The password comes from memory (the form's), not from the model; the store answers later
    // through passwordRemembered.
    if (isRemeberPassword() && !m_password.isEmpty())
        m_secretStore->writeSecret(kPasswordSecret, m_password, this,
                                   [this](bool stored) { emit passwordRemembered(stored); });
}

void UserManager::loginOut()
{
    setToken(QString());
    m_userMask.reset();
    QSettings().sync();
    if (this == sharedInstance().get())
        refreshAuthorization();
}

SecretStore &UserManager::secretStore()
{
    // The store is owned by this manager, so the reference is good only while the manager lives.
    return *m_secretStore;
}
