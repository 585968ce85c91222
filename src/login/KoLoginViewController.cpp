#include "login/KoLoginViewController.h"

#include "VantikoConfig.h"
#include "app/AppDelegate.h"
#include "foundation/JsonValue.h"
#include "foundation/ModelMapper.h"
#include "login/UserManager.h"
#include "network/DataProcessCenter.h"
#include "push/GCDSocketManager.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {
QString sha512Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha512).toHex());
}
} // namespace

void KoLoginViewController::loadView()
{
    auto *view = new QWidget;
    view->setFixedSize(kDefaultViewWidth, kDefaultViewHeight);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(40, 40, 40, 40);
    auto *notice = new QLabel(QStringLiteral("登录窗口尚未完成"), view);
    notice->setAlignment(Qt::AlignCenter);
    m_phone = new QLineEdit(UserManager::sharedManager().phone(), view);
    m_phone->setPlaceholderText(QStringLiteral("手机号"));
    m_password = new QLineEdit(view);
    m_password->setPlaceholderText(QStringLiteral("密码"));
    m_password->setEchoMode(QLineEdit::Password);
    m_loginButton = new QPushButton(QStringLiteral("登录"), view);
    connect(m_loginButton, &QPushButton::clicked, this, &KoLoginViewController::login);
    connect(m_password, &QLineEdit::returnPressed, this, &KoLoginViewController::login);
    layout->addStretch();
    layout->addWidget(notice);
    layout->addWidget(m_phone);
    layout->addWidget(m_password);
    layout->addWidget(m_loginButton);
    layout->addStretch();
    setView(view);
}

void KoLoginViewController::login()
{
    const QString phone = m_phone->text();
    const QString password = m_password->text();
    if (phone.isEmpty()) {
        showHudInformationWithText(QStringLiteral("请输入手机号"));
        return;
    }
    if (password.isEmpty()) {
        showHudInformationWithText(QStringLiteral("请输入密码"));
        return;
    }
    const QString timestamp = QString::number(QDateTime::currentSecsSinceEpoch());
    const QString firstDigest =
        sha512Hex(phone + u'&' + password + u':' + QString::fromLatin1(VantikoConfig::kLoginSignWord));
    const QVariantMap params{{QStringLiteral("phone"), phone},
                             {QStringLiteral("password"), sha512Hex(firstDigest + timestamp)},
                             {QStringLiteral("deviceType"), QStringLiteral("OSX")},
                             {QStringLiteral("userType"), QStringLiteral("student")},
                             {QStringLiteral("timestamp"), timestamp},
                             {QStringLiteral("deviceId"), QString::fromLatin1(QSysInfo::machineUniqueId())}};
    m_loginButton->setEnabled(false);
    UserManager::sharedManager().setPassword(password);
    DataProcessCenter::postMethodWithAPI(
        QStringLiteral("client/user/iosLogin"), params, this,
        [this](const QJsonValue &data, const QString &) {
            m_loginButton->setEnabled(true);
            if (data.isObject())
                UserManager::sharedManager().saveUserInfo(ModelMapper::fromJson<UserModel>(data.toObject()));
            enterMainViewController();
        },
        [this](const QString &message, int) {
            m_loginButton->setEnabled(true);
            showHudInformationWithText(message);
        });
}

void KoLoginViewController::handleSocketResponse(const QJsonObject &message)
{
    if (JsonValue::toInt(message.value(QStringLiteral("reply"))) != 6)
        return;
    UserManager &session = UserManager::sharedManager();
    session.setToken(JsonValue::toText(message.value(QStringLiteral("token"))));
    session.setUserMask(JsonValue::toText(message.value(QStringLiteral("userMark"))));
    GCDSocketManager::shareSocketManager().qrCodeLogin();
    enterMainViewController();
}

void KoLoginViewController::enterMainViewController()
{
    if (AppDelegate *delegate = AppDelegate::shared())
        delegate->loginSuccess();
}
