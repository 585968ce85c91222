#pragma once

#include "foundation/SecretStore.h"
#include "session/UserModel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The signed-in student and the remembered login. The token and the user mark
// live in memory only; the phone, names, ids and the two login options are
// remembered in the settings; the password is remembered only in the secret
// store (the desktop keyring), never in the settings. Main thread only.
class UserManager : public QObject
{
    Q_OBJECT
public:
    static UserManager &sharedManager();
    // Replaces the process-wide session with a fresh one over the given store;
    // tests only.
    static void resetForTesting(std::unique_ptr<SecretStore> secretStore);

    explicit UserManager(std::unique_ptr<SecretStore> secretStore, QObject *parent = nullptr);
    ~UserManager() override;

    // The session's token, empty while signed out. Setting it refreshes the
    // "token" header of the API client.
    QString token() const;
    void setToken(const QString &token);
    bool isLogin() const;
    void setIsLogin(bool isLogin);

    // The mark sent on the push socket: the one set, else the remembered phone
    // followed by "student".
    QString userMask() const;
    void setUserMask(const QString &userMask);
    bool isQRCodeLogin() const;

    bool isFirst() const;
    void setIsFirst(bool isFirst);
    QString name() const;
    void setName(const QString &name);
    QString chatId() const;
    void setChatId(const QString &chatId);
    quint64 agoraUid() const;
    void setAgoraUid(quint64 agoraUid);

    // Remembered values; the setters keep a memory copy only (saveUserInfo
    // writes them), except savePhone.
    QString phone() const;
    void setPhone(const QString &phone);
    void savePhone(const QString &phone);
    QString loginName() const;
    void setLoginName(const QString &loginName);
    QString userName() const;
    void setUserName(const QString &userName);
    QString userUuid() const;
    void setUserUuid(const QString &userUuid);

    // The password of the login form, held in memory as the form changes it.
    QString password() const;
    void setPassword(const QString &password);
    // Gives the password: the one in memory, else the remembered one from the
    // secret store (empty when none is remembered or no keyring answers).
    void loadPassword(QObject *context, std::function<void(const QString &password)> done);

    bool isRemeberPassword() const;
    // Turning the option off also forgets the remembered password.
    void setIsRemeberPassword(bool isRemeberPassword);
    bool isAutoLogin() const;
    void setIsAutoLogin(bool isAutoLogin);

    // After a successful login: takes the token, remembers phone, names and
    // ids, and remembers the password when remember-password is on. A model
    // without a token changes nothing.
    void saveUserInfo(const UserModel &model);
    // Signs out: no token, no user mark; the remembered login stays.
    void loginOut();

    SecretStore &secretStore();

signals:
    // The secret store has answered whether it kept the remembered password.
    void passwordRemembered(bool remembered);

private:
    std::unique_ptr<SecretStore> m_secretStore;
    QString m_token;
    bool m_isLoginFlag = false;
    std::optional<QString> m_userMask;
    bool m_isFirst = false;
    QString m_name;
    QString m_chatId;
    quint64 m_agoraUid = 0;
    QString m_phone;
    QString m_loginName;
    QString m_userName;
    QString m_userUuid;
    QString m_password;
};
