#pragma once

#include "foundation/ReachabilityMonitor.h"
#include "ui/KoBaseWindowController.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>

class KQLivingClassRoom;

// The spine of the program: runs the launch sequence, watches reachability,
// drives the push socket and owns the top-level windows. One slot holds either
// the login or the main window controller; a second slot holds the classroom
// window controller while a lesson runs (the main window is then closed but
// kept). Main thread only.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    using WindowFactory = std::function<KoBaseWindowController *()>;

    static constexpr int kLoginWidth = 300;
    static constexpr int kLoginHeight = 450;
    static constexpr quint64 kLoginStyle = 11;
    static constexpr int kMainWidth = 1069;
    static constexpr int kMainHeight = 615;

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The running delegate, or none.
    static AppDelegate *shared();

    void applicationDidFinishLaunching();
    // Leaves a running lesson before the process ends.
    void applicationWillTerminate();
    // Brings the classroom window forward during a lesson, else the window in the slot.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    void loginViewController();
    void loginSuccess();
    void loginOut();
    // Opens the classroom window; it closes when the classroom leaves its lesson.
    void enterClassRoomWithViewController(KQLivingClassRoom *viewController);
    // Closes the classroom window and empties its slot; nothing without one.
    void leaveClassRoom();

    void realTimeMonitorNetwork();
    void networkConnected();
    void networkDisconnected();
    // The upgrade check; runs only while no check has succeeded.
    void checkNewVersionOfApp();
    // Asks the service for the newest version; an answer is compared, a
    // failure leaves the check to be retried.
    void getRemoteVersion();
    // Posts "AppNewVersionNotify" when the remote version (null: none came)
    // is newer than this program's; marks the check done either way.
    void checkLocalVersionWithRemote(const QString &remoteVersion);
    // Compares dot-separated versions component by component as integers;
    // a component one side lacks counts as 0. A null remote is never newer.
    static bool isRemoteVersionNewer(const QString &localVersion, const QString &remoteVersion);

    // Push socket.
    void setUpSocket();
    void socketDidConnectToHost();
    void connectToSocket();
    void cutOffSocket();
    void sendLoginStateToSocketServer();
    void analysisSocketresponseData(const QByteArray &data);
    void kickedOut();
    void loginModuleHandleSocketResponse(const QJsonObject &message);

    KoBaseWindowController *mainWindowController() const { return m_mainWindowController; }
    void setMainWindowController(KoBaseWindowController *controller);
    KoBaseWindowController *classRoomWindowController() const { return m_classRoomWindowController; }
    void setClassRoomWindowController(KoBaseWindowController *controller);
    // Answers what the login or main screen asks of the program (sign-in,
    // sign-out, a lesson); done for the content of the window in the slot.
    void connectScreen(KoBaseViewController *content);
    bool hasCheckedVersion() const { return m_hasCheckedVersion; }
    void setHasCheckedVersion(bool checked) { m_hasCheckedVersion = checked; }
    ReachabilityMonitor *networkReachabilityManager() const { return m_networkReachabilityManager; }

    // Code-login replies of the push socket are acted on only while the
    // student has asked for a code login.
    bool isQRCodeLoginRequested() const { return m_qrCodeLoginRequested; }
    void setQRCodeLoginRequested(bool requested) { m_qrCodeLoginRequested = requested; }

    bool isMenuBarVisible() const;

    // Test seams: how the login and main window controllers are made.
    void setLoginWindowFactory(WindowFactory factory);
    void setMainWindowFactory(WindowFactory factory);

signals:
    // The student closed the login or main window: the program should quit.
    void quitRequested();

private:
    // What the About and Feedback entries of the login and main screens open.
    static void installSideWindows();
    void setMenuBarVisible(bool visible);
    // Leaves a running lesson the classroom's own way.
    void closeClassRoom();

    QPointer<ReachabilityMonitor> m_networkReachabilityManager;
    bool m_hasCheckedVersion = false;
    QPointer<KoBaseWindowController> m_mainWindowController;
    QPointer<KoBaseWindowController> m_classRoomWindowController;
    bool m_qrCodeLoginRequested = false;
    WindowFactory m_loginWindowFactory;
    WindowFactory m_mainWindowFactory;
};
