/*
 * Drives the login screen. It builds the form, the hidden option controls, the QR-code view and
 * the pending-login panel, then turns a login press into a delayed, signed request. autoLogining
 * hides the form and restarts a single-shot timer whose timeout calls login. login posts the
 * hashed credentials and tags the request with a generation number, so cancleLogin can turn any
 * late answer into a no-op. A token in the answer is saved through UserManager and reported with
 * loginSucceeded, while a failure restores the form; socket notifications drive the QR-code path,
 * and spread grows the window to show the option controls.
 */
#include "login/KoLoginViewController.h"

#include "VantikoConfig.h"
#include "foundation/KoGeneralMethod.h"
#include "ui/KoMenuManager.h"
#include "ui/KoUpgradeVersionViewController.h"
#include "foundation/JsonValue.h"
#include "foundation/ModelMapper.h"
#include "foundation/NotificationCenter.h"
#include "login/ALLoadingView.h"
#include "login/KoBorderedButton.h"
#include "login/KoLoginView.h"
#include "ui/KoQRCodeView.h"
#include "ui/KoRadioStyleButton.h"
#include "session/UserManager.h"
#include "network/DataProcessCenter.h"
#include "push/GCDSocketManager.h"
#include "ui/FontCustom.h"
#include "ui/KoCreatable.h"
#include "ui/KoFlippedView.h"
#include "ui/KoLabel.h"
#include "ui/KoModalWindow.h"
#include "ui/ViewLayout.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QVariantAnimation>

const QString KoLoginViewController::kLoginApi = QStringLiteral("client/user/iosLogin");
const QString KoLoginViewController::kUpgradeInfo = QStringLiteral("为保证您的上课体验请将App更新至最新版本");

namespace {
const QColor kHoverBorderColor(233, 79, 99);
constexpr qreal kBottomButtonHeight = 20;

// One of the four hidden controls under the form, sized to its title.
template<class T>
T *makeOptionButton(QWidget *parent, const QString &title)
{
    // Created hidden, with a frame 20 high and as wide as its title needs; spread() shows them.
    T *button = KoBaseButton::noHighlightBtn<T>(parent);
    button->setText(title);
    button->setFont(FontCustom::systemFontOfSize(12));
    ViewLayout::setSize(button, QSizeF(button->sizeHint().width(), kBottomButtonHeight));
    button->hide();
    return button;
}

// One factory is shared by every controller and is set through setAboutViewControllerFactory;
// until it is set, it is empty and showAboutUs does nothing.
KoLoginViewController::ViewControllerFactory &aboutViewControllerFactory()
{
    static KoLoginViewController::ViewControllerFactory factory;
    return factory;
}
} // namespace

// login() takes its timestamp from m_clock, in whole seconds since the epoch, and signs with the
// configured word.
KoLoginViewController::KoLoginViewController(QObject *parent)
    : KoBaseViewController(parent)
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
    , m_signWord(QString::fromUtf8(VantikoConfig::kLoginSignWord))
{
    // One timer covers the whole pending phase: each start() restarts its interval, and its single
    // timeout calls login().
    m_pendingTimer.setSingleShot(true);
    m_pendingTimer.setInterval(kPendingLoginMs);
    connect(&m_pendingTimer, &QTimer::timeout, this, &KoLoginViewController::login);
}

KoLoginViewController::~KoLoginViewController()
{
    // The observers' lambdas capture this, so they must be removed before the controller is gone.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void KoLoginViewController::setAboutViewControllerFactory(ViewControllerFactory factory)
{
    aboutViewControllerFactory() = std::move(factory);
}

QString KoLoginViewController::hashed_string(const QString &text)
{
    // Returns SHA-512 of the UTF-8 bytes as lowercase hex, which is always 128 characters long.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha512).toHex());
}

QString KoLoginViewController::data2Hex(const QByteArray &data)
{
    QString hex;
    for (const char byte : data)
        hex += QString::number(uchar(byte), 16);
    return hex;
}

RequestParams KoLoginViewController::loginParams(const QString &phone, const QString &password,
                                                 const QString &signWord, qint64 timestamp, const QString &deviceId)
{
    const QString timestampText = QString::number(timestamp);
    // The password entry carries no plain text: the first digest covers phone, password and sign
    // word joined as phone&password:sign, and the second binds it to the timestamp, which is also
    // sent, so each new second gives a different value.
    const QString firstDigest = hashed_string(phone + u'&' + password + u':' + signWord);
    const QString secondDigest = hashed_string(firstDigest + timestampText);
    // Keys and values are listed in matching order; a null device id is sent as an empty string.
    return KQPostData::splitekeyArray(
        {QStringLiteral("phone"), QStringLiteral("password"), QStringLiteral("deviceType"), QStringLiteral("userType"),
         QStringLiteral("timestamp"), QStringLiteral("deviceId")},
        {phone, secondDigest, QStringLiteral("OSX"), QStringLiteral("student"), timestampText,
         deviceId.isNull() ? QStringLiteral("") : deviceId});
}

void KoLoginViewController::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Each socket connection asks for a fresh QR code, and each new-version notice may raise the
    // upgrade alert.
    center.addObserver(this, Notifications::kSocketConnected, [this](const QVariantMap &) { socketConnected(); });
    center.addObserver(this, Notifications::kAppNewVersion, [this](const QVariantMap &) { updateApp(); });
    KoMenuManager::sharedManager().setAboutUsBlock([this] { showAboutUs(); }, this);
    setUI();
}

void KoLoginViewController::setUI()
{
    setBottomButton();
    setLoginView();
    m_qrCodeView = create<KoQRCodeView>(QRectF(0, 0, kDefaultViewWidth, kDefaultViewHeight), view());
    m_qrCodeView->hide();
    connect(m_qrCodeView->backNorLogin(), &QAbstractButton::clicked, this, &KoLoginViewController::backToNormalLogin);
    // This call must come after setLoginView, because the name label is a child of the login view.
    // It must also come before the auto-login check, which shows this label and button.
    createCancleAutoLogin();
    setLoginAnimation();
    // With auto-login on, the saved session starts logging in as soon as the screen is built.
    if (UserManager::sharedManager().isAutoLogin())
        autoLogining();
}

void KoLoginViewController::setBottomButton()
{
    UserManager &session = UserManager::sharedManager();
    m_remeberPassword = makeOptionButton<KoRadioStyleButton>(view(), QStringLiteral("记住密码"));
    // Each option control starts out showing the value stored in the session.
    m_remeberPassword->setSelectState(session.isRemeberPassword());
    connect(m_remeberPassword, &QAbstractButton::clicked, this, &KoLoginViewController::remeber);

    m_loginAuto = makeOptionButton<KoRadioStyleButton>(view(), QStringLiteral("自动登录"));
    m_loginAuto->setSelectState(session.isAutoLogin());
    connect(m_loginAuto, &QAbstractButton::clicked, this, &KoLoginViewController::autoLogin);

    m_forgetPassword = makeOptionButton<KoBaseButton>(view(), QStringLiteral("忘记密码"));
    connect(m_forgetPassword, &QAbstractButton::clicked, this, &KoLoginViewController::forgectPassword);
    m_registerButton = makeOptionButton<KoBaseButton>(view(), QStringLiteral("注册账号"));
    // The register link opens the website through the same slot as the forgotten-password link.
    connect(m_registerButton, &QAbstractButton::clicked, this, &KoLoginViewController::forgectPassword);

    // They keep their distance to the bottom edge (see eventFilter), so they
    // show in the room the expanded window adds under the form.
    layoutBottomButtons();
}

void KoLoginViewController::layoutBottomButtons()
{
    const qreal viewWidth = view()->width();
    const qreal viewHeight = view()->height();
    ViewLayout::setLeft(m_remeberPassword, 40);
    // Bottom edges are measured from the view's bottom: with a height of 500 the remember option
    // ends at 450 and auto-login at 480. The two links on the right share their rows' vertical
    // centres, 40 in from the right edge.
    ViewLayout::setBottom(m_remeberPassword, viewHeight - 50);
    ViewLayout::setLeft(m_loginAuto, 40);
    ViewLayout::setBottom(m_loginAuto, ViewLayout::bottom(m_remeberPassword) + 30);
    ViewLayout::setRight(m_forgetPassword, viewWidth - 40);
    ViewLayout::setCenterY(m_forgetPassword, ViewLayout::centerY(m_remeberPassword));
    ViewLayout::setRight(m_registerButton, viewWidth - 40);
    ViewLayout::setCenterY(m_registerButton, ViewLayout::centerY(m_loginAuto));
}

void KoLoginViewController::setLoginView()
{
    m_loginView = create<KoLoginView>(ViewLayout::frame(view()), view());
    // The block checks a guarded pointer, so it does nothing once the controller has been
    // destroyed.
    m_loginView->setLoginBlock([self = QPointer(this)] {
        if (self)
            self->autoLogining();
    });
    // Hover over the avatar outlines it.
    m_loginView->buttonIcon()->installEventFilter(this);

    connect(m_loginView->buttonSpread(), &QAbstractButton::clicked, this, &KoLoginViewController::spread);
    // The login button and Enter both go through autoLogining, the delayed path, and do not call
    // login directly.
    connect(m_loginView->buttonLogin(), &QAbstractButton::clicked, this, &KoLoginViewController::autoLogining);
    connect(m_loginView->qrButton(), &QAbstractButton::clicked, this, &KoLoginViewController::scanQRCodeLogin);

    UserManager &session = UserManager::sharedManager();
    // The stored phone fills the field; the password arrives only through loadPassword below.
    m_loginView->phoneTextField()->setText(session.phone());
    if (session.isRemeberPassword()) {
        // The remembered password may come from the keyring a moment later.
        session.loadPassword(this, [this](const QString &password) {
            // By the time the callback runs, the view may be gone or remembering may have been
            // switched off.
            if (!m_loginView || !UserManager::sharedManager().isRemeberPassword())
                return;
            QLineEdit *field = m_loginView->passwordTextField();
            // A password typed in the meantime wins.
            if (!field->text().isEmpty())
                return;
            field->setText(password);
            // An empty stored password leaves the button as it was.
            if (!field->text().isEmpty())
                m_loginView->btnStateChange(true);
        });
    }
}

void KoLoginViewController::createCancleAutoLogin()
{
    // The name label is a child of the login view and the cancel button a child of the root view;
    // both start hidden and are shown only while a login is pending.
    m_loginName = KoLabel::multiLine(m_loginView);
    m_loginName->setFont(FontCustom::systemFontOfSize(16));
    m_loginName->setAlignment(Qt::AlignCenter);
    QPalette palette = m_loginName->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    m_loginName->setPalette(palette);
    ViewLayout::setFrame(m_loginName, QRectF((view()->width() - 120) / 2, 250, 120, 30));
    m_loginName->hide();

    m_cancleAutoLogin = new QPushButton(QStringLiteral("取消"), view());
    m_cancleAutoLogin->setFont(FontCustom::systemFontOfSize(16));
    m_cancleAutoLogin->setFocusPolicy(Qt::NoFocus);
    m_cancleAutoLogin->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #B4B4B4; border-radius: 5px; background: #FFFFFF; color: #000000; }"
        "QPushButton:pressed { background: #E6E6E6; }"));
    ViewLayout::setFrame(m_cancleAutoLogin, QRectF((view()->width() - 100) / 2, 300, 100, 30));
    m_cancleAutoLogin->hide();
    connect(m_cancleAutoLogin, &QPushButton::clicked, this, &KoLoginViewController::cancleLogin);
}

void KoLoginViewController::setFormShown(bool shown)
{
    // A single switch between the form and the pending panel, so the two are never shown together.
    for (QWidget *part : {static_cast<QWidget *>(m_loginView->phoneTextField()),
                          static_cast<QWidget *>(m_loginView->passwordTextField()), m_loginView->phoneLine(),
                          m_loginView->passwordLine(), static_cast<QWidget *>(m_loginView->buttonLogin())})
        part->setVisible(shown);
    m_loginName->setVisible(!shown);
    m_cancleAutoLogin->setVisible(!shown);
}

void KoLoginViewController::autoLogining()
{
    UserManager &session = UserManager::sharedManager();
    const QString phone = m_loginView->phoneTextField()->text();
    // The stored user name is shown only when the typed phone matches the stored one; any other
    // number shows an empty label.
    m_loginName->setText(session.phone() == phone ? session.userName() : QStringLiteral(""));
    setFormShown(false);
    m_loginView->lview()->start();
    // Restarting the one timer: two quick logins still send one request.
    m_pendingTimer.start();
}

void KoLoginViewController::cancleLogin()
{
    setFormShown(true);
    // reset() removes the ring and its animations, so a later start() begins from a clean spinner.
    m_loginView->lview()->reset();
    m_pendingTimer.stop();
    // A request already sent is answered into the void.
    ++m_loginGeneration;
    // m_requesting is cleared here because the stale answer's callback returns before it would
    // clear it.
    m_requesting = false;
}

void KoLoginViewController::login()
{
    const QString password = m_loginView->passwordTextField()->text();
    const QString phone = m_loginView->phoneTextField()->text();
    // The fields are read when the timer fires, so the values used are those in the fields at that
    // moment, not at the press.
    if (phone.isEmpty()) {
        showHudInformationWithText(QStringLiteral("请输入手机号"));
        return;
    }
    if (password.isEmpty()) {
        showHudInformationWithText(QStringLiteral("请输入密码"));
        return;
    }
    const RequestParams params = loginParams(phone, password, m_signWord, m_clock(), KoGeneralMethod::getUUID());
    // Each request takes the next generation number. The callbacks compare it with the current
    // one, so a later request or a cancel drops this answer.
    const quint64 generation = ++m_loginGeneration;
    m_requesting = true;
    m_task = DataProcessCenter::postMethodWithAPI(
        kLoginApi, params, this,
        [this, generation](const QJsonValue &data, const QString &) {
            if (generation != m_loginGeneration)
                return;
            m_requesting = false;
            loginSuccess(data);
        },
        [this, generation](const QString &message, int) {
            if (generation != m_loginGeneration)
                return;
            m_requesting = false;
            loginFailed(message);
        });
}

void KoLoginViewController::loginSuccess(const QJsonValue &data)
{
    // Data that is not a JSON object maps to a default model.
    const UserModel model = data.isObject() ? ModelMapper::fromJson<UserModel>(data.toObject()) : UserModel{};
    // An answer without a token signs nobody in; a text in place of the data
    // is the service's message.
    if (model.token.isEmpty()) {
        loginFailed(data.isString() ? data.toString() : QString());
        return;
    }
    // The user info is saved before loginSucceeded is emitted, so receivers see the new session.
    UserManager::sharedManager().saveUserInfo(model);
    enterMainViewController();
}

void KoLoginViewController::loginFailed(const QString &message)
{
    // Restores the form and stops the spinner before the message shows; the message is empty when
    // the answer carried none.
    cancleLogin();
    m_loginView->phoneTextField()->setFocus();
    showHudInformationWithText(message);
}

void KoLoginViewController::enterMainViewController()
{
    emit loginSucceeded();
}

void KoLoginViewController::remeber()
{
    UserManager &session = UserManager::sharedManager();
    // Flips the stored flag and then reads it back, so the control always shows what the session
    // holds.
    session.setIsRemeberPassword(!session.isRemeberPassword());
    m_remeberPassword->setSelectState(session.isRemeberPassword());
}

void KoLoginViewController::autoLogin()
{
    UserManager &session = UserManager::sharedManager();
    session.setIsAutoLogin(!session.isAutoLogin());
    m_loginAuto->setSelectState(session.isAutoLogin());
}

void KoLoginViewController::forgectPassword()
{
    KoGeneralMethod::goToOfficalWebsite();
}

void KoLoginViewController::spread()
{
    // The button stays disabled until kSpreadReenableMs has passed, so repeated clicks cannot
    // start overlapping toggles; changeStatus then re-enables it.
    m_loginView->buttonSpread()->setEnabled(false);
    QTimer::singleShot(kSpreadReenableMs, this, &KoLoginViewController::changeStatus);
    const QList<QWidget *> controls{m_remeberPassword, m_loginAuto, m_forgetPassword, m_registerButton};
    if (m_isSpread) {
        m_isSpread = false;
        animateWindowHeight(kDefaultViewHeight);
        // When collapsing, the options are hidden at once, before the window has shrunk.
        for (QWidget *control : controls)
            control->hide();
    } else {
        for (QWidget *control : controls)
            control->show();
        // The shadow is made once, on the first expansion, and stays afterwards; 0.8 × 255 rounds
        // to an alpha of 204.
        if (!m_loginView->graphicsEffect()) {
            auto *shadow = new QGraphicsDropShadowEffect(m_loginView);
            shadow->setColor(QColor(0, 0, 0, qRound(0.8 * 255)));
            shadow->setOffset(0, 4);
            shadow->setBlurRadius(6);
            m_loginView->setGraphicsEffect(shadow);
        }
        animateWindowHeight(kDefaultViewHeight + kSpreadHeight);
        m_isSpread = true;
    }
}

void KoLoginViewController::animateWindowHeight(int height)
{
    QWidget *window = view()->window();
    // A view that is its own top-level window has no outer window to resize, so nothing animates.
    if (window == view())
        return;
    // A running resize is stopped first so two animations never fight over the height; the new one
    // starts from the window's current height, even mid-way.
    if (m_windowAnimation)
        m_windowAnimation->stop();
    // The top edge stays; the window grows or shrinks downwards.
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(kSpreadAnimationMs);
    animation->setStartValue(window->height());
    animation->setEndValue(height);
    connect(animation, &QVariantAnimation::valueChanged, window,
            [window](const QVariant &value) { window->setFixedHeight(value.toInt()); });
    m_windowAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void KoLoginViewController::changeStatus()
{
    // The timer may fire after the login view is gone.
    if (m_loginView)
        m_loginView->buttonSpread()->setEnabled(true);
}

void KoLoginViewController::mouseEntered()
{
    m_loginView->buttonIcon()->setBorder(kHoverBorderColor, 2);
}

void KoLoginViewController::mouseExited()
{
    // A width of 0 makes the button skip drawing its outline, which removes it.
    m_loginView->buttonIcon()->setBorder(kHoverBorderColor, 0);
}

bool KoLoginViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (m_loginView && watched == m_loginView->buttonIcon()) {
        if (event->type() == QEvent::Enter)
            mouseEntered();
        else if (event->type() == QEvent::Leave)
            mouseExited();
    } else if (watched == view() && event->type() == QEvent::Resize && m_remeberPassword) {
        // m_remeberPassword is checked because a resize may arrive before setBottomButton has
        // created it.
        layoutBottomButtons();
    }
    // Events are only observed here; every one of them still goes on to the base filter.
    return KoBaseViewController::eventFilter(watched, event);
}

void KoLoginViewController::scanQRCodeLogin()
{
    emit qrCodeLoginRequested(true);
    // Raised so that it covers every sibling, including the controls created after it.
    m_qrCodeView->show();
    m_qrCodeView->raise();
    // Calling spread() while the options are shown collapses the window back to its default
    // height.
    if (m_isSpread)
        spread();
    m_qrCodeView->refreshNewQRCode();
}

void KoLoginViewController::backToNormalLogin()
{
    emit qrCodeLoginRequested(false);
    m_qrCodeView->hide();
}

void KoLoginViewController::handleSocketResponse(const QJsonObject &message)
{
    // Only two reply values lead to any action; every other value is ignored.
    switch (JsonValue::toInt(message.value(QStringLiteral("reply")))) {
    case 5:
        // The QR code's content is the website address, then /QRL&, then the channel id from the
        // message.
        m_qrCodeView->setQRCodeInfo(KoGeneralMethod::officialWebsiteUrl() + QStringLiteral("/QRL&")
                                    + JsonValue::toText(message.value(QStringLiteral("channelId"))));
        break;
    case 6: {
        UserManager &session = UserManager::sharedManager();
        // The QR path stores the token and user mark straight from the message, without the model
        // that loginSuccess uses.
        session.setToken(JsonValue::toText(message.value(QStringLiteral("token"))));
        session.setUserMask(JsonValue::toText(message.value(QStringLiteral("userMark"))));
        GCDSocketManager::shareSocketManager().qrCodeLogin();
        enterMainViewController();
        break;
    }
    default:
        break;
    }
}

void KoLoginViewController::socketConnected()
{
    GCDSocketManager::shareSocketManager().requestQRCode();
}

void KoLoginViewController::updateApp()
{
    // The flag is only ever set, so the alert shows at most once per controller.
    if (m_hasPopUpdateAlert)
        return;
    m_hasPopUpdateAlert = true;
    auto *notice = KoTipsViewController::tipsViewConttrollerWithTitle<KoUpgradeVersionViewController>(
        QString(), kUpgradeInfo, {QStringLiteral("去下载")});
    // Whichever button index is clicked, the download starts.
    notice->setClickButtonBlock([](int) { KoGeneralMethod::downLoadlastestDMG(); });
    m_upgradeNotice = notice;
    KoModalWindow::presentViewControllerAsModalWindow(notice, view());
}

void KoLoginViewController::showAboutUs()
{
    const ViewControllerFactory &factory = aboutViewControllerFactory();
    if (!factory)
        return;
    // If the factory returns null, no window is shown.
    if (KoBaseViewController *about = factory())
        KoModalWindow::presentViewControllerAsModalWindow(about, view());
}
