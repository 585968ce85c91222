#pragma once

#include "ui/KoUpgradeVersionViewController.h"
#include "login/KoLoginView.h"
#include "ui/KoQRCodeView.h"
#include "ui/KoRadioStyleButton.h"
#include "network/KQPostData.h"
#include "ui/KoBaseViewController.h"
#include "ui/KoLabel.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

#include <functional>

// The login screen. It fills the form from the remembered login, offers the
// remember-password and auto-login options, and signs in: a login first waits
// (name, cancel button and spinner on show), then sends the signed request;
// the answer's token opens the main window (loginSucceeded, which the
// application delegate answers).
// A cancel ends the wait and turns a request already sent into a stale one
// whose answer is ignored. The screen also shows the upgrade notice, once.
class KoLoginViewController : public KoBaseViewController
{
    Q_OBJECT

public:
    static constexpr int kPendingLoginMs = 2500;
    static constexpr int kSpreadHeight = 100;
    static constexpr int kSpreadReenableMs = 200;
    static constexpr int kSpreadAnimationMs = 200;
    static const QString kLoginApi;
    static const QString kUpgradeInfo;

    // Seconds since 1970-01-01 00:00 UTC.
    using Clock = std::function<qint64()>;
    using ViewControllerFactory = std::function<KoBaseViewController *()>;

    explicit KoLoginViewController(QObject *parent = nullptr);
    ~KoLoginViewController() override;

    // Set before the view loads; tests shorten the wait and fix the clock and word.
    void setPendingLoginDelayMs(int ms) { m_pendingTimer.setInterval(ms); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setSignWord(const QString &word) { m_signWord = word; }
    // What the application menu's About item presents over this screen.
    static void setAboutViewControllerFactory(ViewControllerFactory factory);

    // SHA-512 of the text's UTF-8 bytes as 128 lowercase hexadecimal digits.
    static QString hashed_string(const QString &text);
    // Each byte in hexadecimal without zero padding.
    static QString data2Hex(const QByteArray &data);
    // The six parameters of the signed login sent at the timestamp.
    static RequestParams loginParams(const QString &phone, const QString &password, const QString &signWord,
                                     qint64 timestamp, const QString &deviceId);

    KoLoginView *loginView() const { return m_loginView; }
    KoRadioStyleButton *remeberPassword() const { return m_remeberPassword; }
    KoRadioStyleButton *loginAuto() const { return m_loginAuto; }
    KoBaseButton *forgetPassword() const { return m_forgetPassword; }
    KoBaseButton *registerButton() const { return m_registerButton; }
    QPushButton *cancleAutoLogin() const { return m_cancleAutoLogin; }
    KoLabel *loginName() const { return m_loginName; }
    KoQRCodeView *qrCodeView() const { return m_qrCodeView; }
    KoUpgradeVersionViewController *upgradeNotice() const { return m_upgradeNotice; }
    bool isSpread() const { return m_isSpread; }
    bool hasPopUpdateAlert() const { return m_hasPopUpdateAlert; }
    // Waiting to send the login.
    bool isLoginPending() const { return m_pendingTimer.isActive(); }
    // The login request sent and not yet answered (or made stale).
    bool isLoginRequesting() const { return m_requesting; }

    void autoLogining();
    void cancleLogin();
    void login();
    void loginSuccess(const QJsonValue &data);
    void enterMainViewController();
    void remeber();
    void autoLogin();
    void forgectPassword();
    void spread();
    void changeStatus();
    void mouseEntered();
    void mouseExited();
    void scanQRCodeLogin();
    void backToNormalLogin();
    // A push message of a code login: reply 5 brings the code's channel,
    // reply 6 signs in with its token and mark.
    void handleSocketResponse(const QJsonObject &message);
    void socketConnected();
    void updateApp();

signals:
    // The student is signed in: the main window should replace this screen.
    void loginSucceeded();
    // The student opened (true) or left (false) the code login.
    void qrCodeLoginRequested(bool requested);

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUI();
    void setBottomButton();
    void setLoginView();
    void createCancleAutoLogin();
    void setLoginAnimation() {}
    void layoutBottomButtons();
    void setFormShown(bool shown);
    void loginFailed(const QString &message);
    void animateWindowHeight(int height);
    void showAboutUs();

    QPointer<KoLoginView> m_loginView;
    QPointer<KoRadioStyleButton> m_remeberPassword;
    QPointer<KoRadioStyleButton> m_loginAuto;
    QPointer<KoBaseButton> m_forgetPassword;
    QPointer<KoBaseButton> m_registerButton;
    QPointer<QPushButton> m_cancleAutoLogin;
    QPointer<KoLabel> m_loginName;
    QPointer<KoQRCodeView> m_qrCodeView;
    QPointer<KoUpgradeVersionViewController> m_upgradeNotice;
    QPointer<QNetworkReply> m_task;
    QPointer<QVariantAnimation> m_windowAnimation;
    bool m_isSpread = false;
    bool m_hasPopUpdateAlert = false;
    bool m_requesting = false;
    // Bumped by every login sent and every cancel: an answer counts only while
    // it still matches.
    quint64 m_loginGeneration = 0;
    QTimer m_pendingTimer;
    Clock m_clock;
    QString m_signWord;
};
