/*
 * Drives the application delegate through launch, sign-in, lessons, sign-out, quitting and its own
 * destruction, and checks which controller holds its single main slot, which windows are visible,
 * full screen or deleted, and what the menu bar, push socket and upgrade check do along the way.
 * Tests build on StartupTest's recorded login windows and counting main screen. enterLesson adds a
 * CountingClassRoom that counts runs of its close sequence and records how many login windows
 * existed at that moment, which shows the order of teardown against the creation of the new login
 * window. Network changes come through the test monitor's emitStatus.
 */
#include "ApiTestServer.h"
#include "StartupFixture.h"

#include "app/KoMenuManager.h"
#include "classroom/KoClassRoomWindowController.h"
#include "foundation/ImageLoader.h"
#include "network/NetworkClient.h"
#include "foundation/NotificationCenter.h"
#include "ui/WindowEvents.h"

#include <QSignalSpy>
#include <QTest>
#include <QCloseEvent>
#include <QWindow>

namespace {

class AppDelegateWindowsTest : public StartupTest
{
protected:
    void launch() { delegate->applicationDidFinishLaunching(); }

    // Enters a lesson the way the lesson entry does: main window closed first.
    CountingClassRoom *enterLesson()
    {
        // The close callback takes a snapshot of loginWindows' size, so a test can tell whether
        // the sign-out's login window was created before or after the classroom closed.
        auto *classRoom = new CountingClassRoom([this] {
            ++classRoomCloses;
            loginWindowsAtClassRoomClose = int(loginWindows.size());
        });
        // The main window is closed before the classroom is handed over; its controller must stay
        // in the slot, which the lesson test checks.
        delegate->mainWindowController()->close();
        delegate->enterClassRoomWithViewController(classRoom);
        return classRoom;
    }

    // Counts runs of the classroom's close sequence; the field below stays at -1 until the first
    // close.
    int classRoomCloses = 0;
    int loginWindowsAtClassRoomClose = -1;
};

TEST_F(AppDelegateWindowsTest, LaunchOpensTheLoginWindowAndTurnsRememberPasswordOnEveryTime)
{
    // Two runs, the second with a fresh delegate, show that each launch turns remember-password on
    // and in-memory image caching off whatever they were before, and starts monitoring once.
    for (int run = 0; run < 2; ++run) {
        UserManager::sharedManager().setIsRemeberPassword(false);
        ImageLoader::shared().setShouldCacheImagesInMemory(true);
        if (run == 1) {
            // The new delegate gets a socket of its own on the same push server, so a second
            // connection is expected, and shared() must point at the newest delegate.
            delegate = std::make_unique<AppDelegate>();
            useSocketOnPort(push.port());
            ASSERT_EQ(AppDelegate::shared(), delegate.get());
        }
        launch();

        EXPECT_TRUE(UserManager::sharedManager().isRemeberPassword());
        EXPECT_FALSE(ImageLoader::shared().shouldCacheImagesInMemory());
        // The monitor counts starts across both runs, so the expected total is run + 1.
        EXPECT_EQ(reachability.starts, run + 1);
        auto *login = qobject_cast<KoLoginWindowController *>(delegate->mainWindowController());
        ASSERT_NE(login, nullptr);
        EXPECT_TRUE(login->window()->isVisible());
        EXPECT_EQ(login->window()->size(), QSize(AppDelegate::kLoginWidth, AppDelegate::kLoginHeight));
        EXPECT_EQ(delegate->classRoomWindowController(), nullptr);
        // The push socket connects, silently while signed out.
        EXPECT_TRUE(waitUntil([&] { return push.connections.size() == run + 1; }));
    }
    QTest::qWait(50);
    EXPECT_TRUE(push.messages.isEmpty());
}

TEST_F(AppDelegateWindowsTest, ReachabilityStatusesDriveTheSocketAndTheNotifications)
{
    struct Case
    {
        int status;
        bool connected;
        bool offNetwork;
        bool stillReconnecting;
    };
    // Each row gives a status, whether the network-connected and off-network notifications fire,
    // and whether the reconnect timer keeps running. Unknown and the out-of-range 7 change
    // nothing, and only NotReachable stops reconnecting.
    const Case cases[] = {
        {ReachabilityMonitor::Unknown, false, false, true},
        {ReachabilityMonitor::NotReachable, false, true, false},
        {ReachabilityMonitor::ReachableViaWWAN, true, false, true},
        {ReachabilityMonitor::ReachableViaWiFi, true, false, true},
        {7, false, false, true},
    };
    int networkConnected = 0;
    int offNetwork = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, Notifications::kNetworkConnected,
                                                    [&](const QVariantMap &) { ++networkConnected; });
    NotificationCenter::defaultCenter().addObserver(&observer, Notifications::kOffNetwork,
                                                    [&](const QVariantMap &) { ++offNetwork; });
    delegate->realTimeMonitorNetwork();
    EXPECT_EQ(delegate->networkReachabilityManager(), &reachability);

    // With a 60 s retry interval, a connection that shows up within the wait can only come from
    // the status itself and not from the timer.
    socket->setReconnectIntervalMs(60000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        networkConnected = offNetwork = 0;
        // Each case starts from a cut socket, an empty connection list and a running reconnect
        // timer, so the status alone decides what changes.
        socket->cutOffSocket();
        push.connections.clear();
        socket->startReconnectTimer();
        reachability.emitStatus(c.status);

        EXPECT_EQ(networkConnected, c.connected ? 1 : 0);
        EXPECT_EQ(offNetwork, c.offNetwork ? 1 : 0);
        EXPECT_EQ(socket->isReconnecting(), c.stillReconnecting);
        if (c.connected)
            EXPECT_TRUE(waitUntil([&] { return push.connections.size() == 1; }));
        else
            EXPECT_FALSE(waitUntil([&] { return !push.connections.isEmpty(); }, 50));
        // Stopped so that the next case and teardown start without a pending retry.
        socket->stopReconnectTimer();
    }
}

TEST_F(AppDelegateWindowsTest, LoginMainLessonAndSignOutKeepOneWindowInTheSlot)
{
    launch();
    // Held in a QPointer to show that the login controller is deleted once the main window
    // replaces it.
    QPointer<KoBaseWindowController> login = delegate->mainWindowController();

    signIn(QStringLiteral("token-1"));
    auto *main = qobject_cast<KoMainWindowController *>(delegate->mainWindowController());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->window()->isVisible());
    EXPECT_EQ(main->window()->size(), QSize(AppDelegate::kMainWidth, AppDelegate::kMainHeight));
    // liveLoginWindows flushes deferred deletions first, so a login window that is only scheduled
    // for deletion is not counted.
    EXPECT_EQ(liveLoginWindows(), 0);
    EXPECT_TRUE(login.isNull());

    // During a lesson the main window is closed but kept, and a reopen brings
    // the classroom forward.
    enterLesson();
    QPointer<KoBaseWindowController> classRoom = delegate->classRoomWindowController();
    ASSERT_NE(qobject_cast<KoClassRoomWindowController *>(classRoom), nullptr);
    EXPECT_TRUE(classRoom->window()->isFullScreen());
    EXPECT_FALSE(delegate->isMenuBarVisible());
    EXPECT_FALSE(KoMenuManager::sharedManager().isMenuBarVisible());
    // Hides the classroom, then asks for a reopen: the classroom must come back, while the main
    // window stays closed and keeps its slot.
    classRoom->window()->hide();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(false));
    EXPECT_TRUE(classRoom->window()->isVisible());
    EXPECT_FALSE(main->window()->isVisible());
    EXPECT_EQ(delegate->mainWindowController(), main);

    // Signing out leaves the lesson before the login window opens.
    delegate->loginOut();
    EXPECT_EQ(classRoomCloses, 1);
    // loginWindows keeps every login window ever made, so a size of 1 at the classroom's close
    // means the sign-out's new login window did not yet exist.
    EXPECT_EQ(loginWindowsAtClassRoomClose, 1);
    EXPECT_EQ(delegate->classRoomWindowController(), nullptr);
    EXPECT_TRUE(delegate->isMenuBarVisible());
    EXPECT_TRUE(KoMenuManager::sharedManager().isMenuBarVisible());
    ASSERT_NE(qobject_cast<KoLoginWindowController *>(delegate->mainWindowController()), nullptr);
    EXPECT_EQ(liveLoginWindows(), 1);
    EXPECT_TRUE(classRoom.isNull());
    EXPECT_FALSE(UserManager::sharedManager().isLogin());
}

TEST_F(AppDelegateWindowsTest, LeavingALessonRestoresTheNormalWindowStateAndBringsTheMainWindowBack)
{
    launch();
    signIn(QStringLiteral("token-1"));
    KoBaseWindowController *main = delegate->mainWindowController();
    CountingClassRoom *lesson = enterLesson();
    KoBaseWindowController *classRoom = delegate->classRoomWindowController();
    // Starts true and is set at windowWillClose, so a close that never announces itself, or one
    // that is still full screen, fails the check.
    bool fullScreenAtClose = true;
    QObject::connect(classRoom, &KoBaseWindowController::windowWillClose,
                     [&] { fullScreenAtClose = classRoom->window()->isFullScreen(); });
    lesson->closeClassRoom();

    EXPECT_FALSE(fullScreenAtClose);
    EXPECT_EQ(classRoomCloses, 1);
    EXPECT_EQ(delegate->classRoomWindowController(), nullptr);
    EXPECT_EQ(delegate->mainWindowController(), main);
    EXPECT_TRUE(main->window()->isVisible());
    EXPECT_TRUE(delegate->isMenuBarVisible());
}

TEST_F(AppDelegateWindowsTest, QuittingDuringALessonClosesItOnce)
{
    launch();
    signIn(QStringLiteral("token-1"));
    enterLesson();
    QPointer<KoBaseWindowController> classRoom = delegate->classRoomWindowController();

    // Terminating twice, with deferred deletions flushed in between and the delegate destroyed
    // afterwards, must still run the classroom's close sequence only once.
    delegate->applicationWillTerminate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delegate->applicationWillTerminate();
    delegate.reset();
    EXPECT_EQ(classRoomCloses, 1);
    EXPECT_TRUE(classRoom.isNull());
}

TEST_F(AppDelegateWindowsTest, OnlyTheStudentClosingTheLoginOrMainWindowAsksToQuit)
{
    // Leaving a lesson and signing out close windows from code, and none of that may ask to quit.
    QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
    launch();
    signIn(QStringLiteral("token-1"));
    enterLesson()->closeClassRoom();
    delegate->loginOut();
    EXPECT_EQ(quit.count(), 0);

    // A close that the window system delivers is the student's.
    QCloseEvent close;
    // Sent to the window's QWindow handle, as the window system does, rather than closing through
    // the controller.
    QCoreApplication::sendEvent(delegate->mainWindowController()->window()->windowHandle(), &close);
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(AppDelegateWindowsTest, TheUpgradeCheckRunsAtTheEndOfLaunchAndWhenTheNetworkComesBack)
{
    // A refused answer leaves the check to be run again on the next occasion.
    ApiTestServer api;
    api.setReply(R"({"hasError":1,"message":"busy"})");
    NetworkClient::resetForTesting();
    NetworkClient::shareClient().setBaseUrl(api.baseUrl());
    auto checks = [&] { return api.requestCount(); };

    launch();
    ASSERT_TRUE(waitUntil([&] { return checks() == 1; }));
    EXPECT_EQ(api.lastRequest().url.path(), "/common/getAppInfo");

    // Neither NotReachable nor Unknown reruns the check; the 100 ms wait gives a stray request
    // time to arrive.
    reachability.emitStatus(ReachabilityMonitor::NotReachable);
    reachability.emitStatus(ReachabilityMonitor::Unknown);
    QTest::qWait(100);
    EXPECT_EQ(checks(), 1);
    // Each reachable status reruns the check, because every earlier answer was refused: 1, then 2
    // for Wi-Fi, then 3 for WWAN.
    reachability.emitStatus(ReachabilityMonitor::ReachableViaWiFi);
    EXPECT_TRUE(waitUntil([&] { return checks() == 2; }));
    reachability.emitStatus(ReachabilityMonitor::ReachableViaWWAN);
    EXPECT_TRUE(waitUntil([&] { return checks() == 3; }));
    NetworkClient::resetForTesting();
}

TEST_F(AppDelegateWindowsTest, WindowsGoingWithTheDelegateAnnounceTheirCloseWhileTheirControllerIsWhole)
{
    launch();
    QPointer<KoBaseWindowController> login = delegate->mainWindowController();
    QStringList closing;
    QObject observer;
    // Matches only the launch login window while its QPointer is still set, so a close announced
    // after the controller was deleted would leave the list empty.
    QObject::connect(&WindowEvents::instance(), &WindowEvents::windowWillClose, &observer, [&](QWidget *window) {
        if (login && window == login->window())
            closing.append(QString::fromLatin1(login->metaObject()->className()));
    });
    // metaObject is virtual, so inside the controller's destructor it would give a base class
    // name; getting KoLoginWindowController shows that the close was announced while the
    // controller was still whole.
    delegate.reset();
    EXPECT_EQ(closing, QStringList{"KoLoginWindowController"});
    EXPECT_TRUE(login.isNull());
}

} // namespace
