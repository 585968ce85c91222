/*
 * Coordinates the program's lifetime. Launch sets up the push socket, the reachability watch and
 * the login window. A login swaps the slot to the main window, a lesson fills the classroom slot,
 * and a logout tears both down and returns to login. Controllers come from replaceable factories,
 * and each new slot occupant's content is wired back through connectScreen. Push messages are
 * parsed as JSON objects and dispatched on their reply code. Callbacks given to the singletons
 * capture a QPointer, so they do nothing once the delegate is gone.
 */
#include "app/AppDelegate.h"

#include "app/KoMenuManager.h"
#include "foundation/ReachabilityMonitor.h"
#include "classroom/KQLivingClassRoom.h"
#include "classroom/KoClassRoomWindowController.h"
#include "foundation/ImageLoader.h"
#include "foundation/JsonValue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Threads.h"
#include "home/KoMainWindowController.h"
#include "home/MainViewController.h"
#include "login/KoLoginViewController.h"
#include "login/KoLoginWindowController.h"
#include "session/UserManager.h"
#include "push/GCDSocketManager.h"

#include <QJsonDocument>

namespace {
// Set by the constructor. The destructor clears it only while it still points at that instance, so
// destroying an older delegate cannot empty a newer one's slot.
AppDelegate *g_shared = nullptr;

// Values matched against a push message's "reply" field. Any other value is ignored.
enum Reply { KickedOut = 3, QRCodeInfo = 5, QRCodeLogin = 6 };
} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{
    g_shared = this;
    // The defaults build the real controllers at their fixed sizes. The setters at the end of the
    // file replace them.
    m_loginWindowFactory = [] {
        return create<KoLoginWindowController>(QRectF(0, 0, kLoginWidth, kLoginHeight), kLoginStyle);
    };
    m_mainWindowFactory = [] { return create<KoMainWindowController>(QRectF(0, 0, kMainWidth, kMainHeight)); };
}

AppDelegate::~AppDelegate()
{
    if (g_shared == this)
        g_shared = nullptr;
    // Clears the monitor's callback so the singleton holds nothing aimed at this delegate.
    if (m_networkReachabilityManager)
        m_networkReachabilityManager->setReachabilityStatusChangeBlock({});
    for (KoBaseWindowController *controller : {m_classRoomWindowController.data(), m_mainWindowController.data()}) {
        if (controller) {
            // Cutting this delegate's connections first means the windowWillClose handler cannot
            // emit quitRequested from an object being destroyed.
            disconnect(controller, nullptr, this, nullptr);
            // The close is announced while the controller is still whole.
            controller->close();
            delete controller;
        }
    }
}

AppDelegate *AppDelegate::shared()
{
    return g_shared;
}

// The socket and network watch start before the login window appears. The version check runs last.
void AppDelegate::applicationDidFinishLaunching()
{
    setUpSocket();
    realTimeMonitorNetwork();
    UserManager::sharedManager().setIsRemeberPassword(true);
    loginViewController();
    ImageLoader::shared().setShouldCacheImagesInMemory(false);
    checkNewVersionOfApp();
}

void AppDelegate::applicationWillTerminate()
{
    closeClassRoom();
}

void AppDelegate::closeClassRoom()
{
    if (!m_classRoomWindowController)
        return;
    // Only a KQLivingClassRoom content is asked to close itself. The window is left in either
    // case.
    if (auto *classRoom = qobject_cast<KQLivingClassRoom *>(m_classRoomWindowController->contentViewController()))
        classRoom->closeClassRoom();
    // A classroom without its controller leaves at once.
    leaveClassRoom();
}

bool AppDelegate::applicationShouldHandleReopen(bool)
{
    // During a lesson the classroom window is preferred over the slot's window.
    KoBaseWindowController *front = m_classRoomWindowController ? m_classRoomWindowController : m_mainWindowController;
    if (front)
        front->showWindow();
    return true;
}

void AppDelegate::loginViewController()
{
    setMainWindowController(m_loginWindowFactory());
}

void AppDelegate::loginSuccess()
{
    connectToSocket();
    // The old window closes before the new one is made. setMainWindowController then schedules the
    // old controller's deletion.
    if (m_mainWindowController)
        m_mainWindowController->close();
    setMainWindowController(m_mainWindowFactory());
}

void AppDelegate::loginOut()
{
    // The user is signed out before the socket reconnects, so the new connection sends no login
    // state.
    UserManager::sharedManager().loginOut();
    cutOffSocket();
    closeClassRoom();
    if (m_mainWindowController)
        m_mainWindowController->close();
    loginViewController();
}

void AppDelegate::enterClassRoomWithViewController(KQLivingClassRoom *viewController)
{
    setMenuBarVisible(false);
    // The classroom's own leave signal closes its window through leaveClassRoom.
    connect(viewController, &KQLivingClassRoom::didLeaveClassRoom, this, &AppDelegate::leaveClassRoom);
    setClassRoomWindowController(KoClassRoomWindowController::classRoomWindowWith(viewController));
}

void AppDelegate::leaveClassRoom()
{
    KoBaseWindowController *classRoom = m_classRoomWindowController;
    if (!classRoom)
        return;
    // The slot empties first: everything the close below sets off sees no lesson.
    m_classRoomWindowController = nullptr;
    // Full screen is left before the close.
    if (KoBaseWindow *window = classRoom->window())
        window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
    classRoom->close();
    // It may be left from inside one of its own handlers.
    classRoom->deleteLater();
    setMenuBarVisible(true);
}

void AppDelegate::realTimeMonitorNetwork()
{
    m_networkReachabilityManager = &ReachabilityMonitor::sharedManager();
    m_networkReachabilityManager->startMonitoring();
    // Both reachable kinds count as connected. Any status other than the three named ones is
    // ignored.
    m_networkReachabilityManager->setReachabilityStatusChangeBlock([self = QPointer(this)](int status) {
        if (!self)
            return;
        switch (status) {
        case ReachabilityMonitor::ReachableViaWWAN:
        case ReachabilityMonitor::ReachableViaWiFi:
            self->networkConnected();
            break;
        case ReachabilityMonitor::NotReachable:
            self->networkDisconnected();
            break;
        default:
            break;
        }
    });
}

void AppDelegate::networkConnected()
{
    GCDSocketManager::shareSocketManager().netWorkChangedToState(true);
    NotificationCenter::defaultCenter().post(Notifications::kNetworkConnected);
    // The version check is tried again on each reconnect.
    checkNewVersionOfApp();
}

void AppDelegate::networkDisconnected()
{
    GCDSocketManager::shareSocketManager().netWorkChangedToState(false);
    NotificationCenter::defaultCenter().post(Notifications::kOffNetwork);
}

void AppDelegate::setUpSocket()
{
    GCDSocketManager &socket = GCDSocketManager::shareSocketManager();
    socket.setReadDataFromServerResponseBlock([self = QPointer(this)](const QByteArray &data) {
        if (self)
            self->analysisSocketresponseData(data);
    });
    socket.setSocketConnectToHostBlock([self = QPointer(this)](const QString &, quint16) {
        if (self)
            self->socketDidConnectToHost();
    });
    socket.connectToServer();
}

void AppDelegate::socketDidConnectToHost()
{
    // While signed in, the login state is sent again on every connect, so a reconnected socket is
    // re-identified.
    if (UserManager::sharedManager().isLogin())
        sendLoginStateToSocketServer();
    NotificationCenter::defaultCenter().post(Notifications::kSocketConnected);
}

void AppDelegate::connectToSocket()
{
    GCDSocketManager &socket = GCDSocketManager::shareSocketManager();
    // If the socket is already connected, the state is sent now. Otherwise socketDidConnectToHost
    // sends it once the connection is made.
    if (socket.isSocketConnected())
        sendLoginStateToSocketServer();
    else
        socket.connectToServer();
}

void AppDelegate::cutOffSocket()
{
    GCDSocketManager &socket = GCDSocketManager::shareSocketManager();
    // The socket is cut and opened again at once, so the program keeps a push connection while
    // signed out.
    socket.cutOffSocket();
    socket.connectToServer();
}

void AppDelegate::sendLoginStateToSocketServer()
{
    GCDSocketManager &socket = GCDSocketManager::shareSocketManager();
    const UserManager &session = UserManager::sharedManager();
    // The "type" value and the send tag both switch on whether this socket has connected
    // successfully before.
    const bool again = socket.haveSuccessConnected();
    const QJsonObject state{{QStringLiteral("userMark"), session.userMask()},
                            {QStringLiteral("type"), again ? 3 : 2},
                            {QStringLiteral("token"), session.token()}};
    socket.sendDataToServer(QJsonDocument(state).toJson(QJsonDocument::Indented),
                            again ? GCDSocketManager::kLoginStateAgainTag : GCDSocketManager::kLoginStateTag);
}

void AppDelegate::analysisSocketresponseData(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    const std::optional<QJsonValue> parsed = JsonValue::parse(data);
    // Only objects carry a reply; any other value is ignored.
    if (!parsed || !parsed->isObject())
        return;
    const QJsonObject message = parsed->toObject();
    switch (JsonValue::toInt(message.value(QStringLiteral("reply")))) {
    case KickedOut:
        // The kick is handled on the main thread, with this delegate as the context object.
        Threads::runOnMain(this, [this] { kickedOut(); });
        break;
    case QRCodeInfo:
    case QRCodeLogin:
        loginModuleHandleSocketResponse(message);
        break;
    default:
        break;
    }
}

void AppDelegate::kickedOut()
{
    // Acts only while the slot holds the main window controller, never the login one.
    if (!qobject_cast<KoMainWindowController *>(m_mainWindowController))
        return;
    if (auto *main = qobject_cast<MainViewController *>(m_mainWindowController->contentViewController()))
        main->userHasBeenKickedOut();
}

void AppDelegate::loginModuleHandleSocketResponse(const QJsonObject &message)
{
    // A code login hands over a token; one the student did not ask for would
    // sign this client in to whatever account the sender chose.
    if (!m_qrCodeLoginRequested || !qobject_cast<KoLoginWindowController *>(m_mainWindowController))
        return;
    // Only a KoLoginViewController content receives the message.
    if (auto *login = qobject_cast<KoLoginViewController *>(m_mainWindowController->contentViewController()))
        login->handleSocketResponse(message);
}

void AppDelegate::setMainWindowController(KoBaseWindowController *controller)
{
    // Setting the current controller again is a no-op, so it is never scheduled for deletion while
    // still in the slot.
    if (controller == m_mainWindowController)
        return;
    if (KoBaseWindowController *previous = m_mainWindowController) {
        disconnect(previous, nullptr, this, nullptr);
        // It may be replaced from inside one of its own handlers.
        previous->deleteLater();
    }
    m_mainWindowController = controller;
    if (!controller)
        return;
    // Only a close by the student asks the program to quit. The programmatic closes in
    // loginSuccess and loginOut do not.
    connect(controller, &KoBaseWindowController::windowWillClose, this, [this](bool byUser) {
        if (byUser)
            emit quitRequested();
    });
    // The new content's requests (sign-in, sign-out, a lesson) are routed back to this delegate.
    connectScreen(controller->contentViewController());
}

void AppDelegate::connectScreen(KoBaseViewController *content)
{
    if (auto *login = qobject_cast<KoLoginViewController *>(content)) {
        connect(login, &KoLoginViewController::loginSucceeded, this, &AppDelegate::loginSuccess);
        connect(login, &KoLoginViewController::qrCodeLoginRequested, this, &AppDelegate::setQRCodeLoginRequested);
    } else if (auto *main = qobject_cast<MainViewController *>(content)) {
        connect(main, &MainViewController::loginOutRequested, this, &AppDelegate::loginOut);
        // A lesson is requested through the main screen's lessonEntry, not the screen itself.
        connect(main->lessonEntry(), &LessonEntry::enterClassRoomRequested, this,
                &AppDelegate::enterClassRoomWithViewController);
    }
}

void AppDelegate::setClassRoomWindowController(KoBaseWindowController *controller)
{
    if (controller == m_classRoomWindowController)
        return;
    // The previous classroom controller is scheduled for deletion without being closed here.
    if (m_classRoomWindowController)
        m_classRoomWindowController->deleteLater();
    m_classRoomWindowController = controller;
}

bool AppDelegate::isMenuBarVisible() const
{
    return KoMenuManager::sharedManager().isMenuBarVisible();
}

// The desktop's global menu bar, where there is one, is hidden during a lesson.
void AppDelegate::setMenuBarVisible(bool visible)
{
    KoMenuManager::sharedManager().setMenuBarVisible(visible);
}

void AppDelegate::setLoginWindowFactory(WindowFactory factory)
{
    // The factory is used on the next loginViewController call.
    m_loginWindowFactory = std::move(factory);
}

void AppDelegate::setMainWindowFactory(WindowFactory factory)
{
    m_mainWindowFactory = std::move(factory);
}
