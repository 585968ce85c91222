/*
 * Tests how the main screen enters a lesson when the page asks for one. resolveJsData takes a
 * requesttype 2 message; the screen fetches the room with a POST, then the participant list with a
 * GET, both keyed by courseUuid. It then resets the earlier lesson's state, makes the classroom,
 * hides the main window and shows the classroom. Leaving reloads the page and shows the main
 * window again. EntryMainViewController and RecordingClassRoom log into one EntryLog, which shows
 * the order of these steps; RouteServer stubs the two endpoints. One test runs the same path
 * against the local service, with real signaling.
 */
#include "DevServiceProcess.h"
#include "MainScreenFixture.h"

#include "classroom/KQLivingClassRoom.h"
#include "whiteboard/KoPenModel.h"
#include "courses/KoUserAgroaInfo.h"
#include "home/CourseListPage.h"
#include "home/KoWKWebView.h"
#include "kits/signaling/AgoraAPI.h"
#include "kits/signaling/WebSocketSignalingTransport.h"
#include "network/NetworkClient.h"

#include "VantikoConfig.h"

#include <QCloseEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

const QString kRoomPath = QStringLiteral("/client/course/iosGetCourseRoom");
const QString kUsersPath = QStringLiteral("/common/getCourseUserList");
// recordId and the student's agoraUid are 3000000000, above the signed 32-bit range, so they check
// that the ids are read as 64-bit.
const QByteArray kRoom = R"({"hasError":0,"data":{"commChannelId":"rtc-1","signallingChannelId":"sig-1",
    "recordId":3000000000,"sysTime":1527852600999,"channelKey":"ck","signalingKey":"sk"}})";
const QByteArray kUsers = R"({"hasError":0,"data":{"teaUser":{"agoraUid":101,"name":"王老师"},
    "stuUser":{"agoraUid":3000000000,"name":"小明"}}})";
// A 19:30 to 20:15 lesson lasts 45 minutes, which is the 2700 seconds the classroom reports.
const QString kEnter = QStringLiteral(
    R"({"requesttype":2,"data":{"courseUuid":"c-1","value":{"grade":"三年级","subject":"数学",
        "courseDate":"2018-06-01","startTime":"19:30","endTime":"20:15"}}})");

// What the screen and its classroom saw at each step of an entry.
struct EntryLog
{
    // Holds the classroom milestones and the page scripts, in the order they happened.
    QStringList steps;
    bool roomStateResetAtCreation = false;
    bool penResetAtCreation = false;
    // Starts true, so a false value can only come from loadView having run while the main window
    // was hidden.
    bool mainVisibleWhenClassRoomShown = true;
};

class RecordingClassRoom : public KQLivingClassRoom
{
public:
    RecordingClassRoom(EntryLog *log, QWidget *mainWindow)
        : m_log(log)
        , m_mainWindow(mainWindow)
    {
    }

protected:
    // Records whether the main window was still visible at the moment the classroom's view was
    // loaded, before the base loads it.
    void loadView() override
    {
        m_log->steps.append("classroom shown");
        m_log->mainVisibleWhenClassRoomShown = m_mainWindow && m_mainWindow->isVisible();
        KQLivingClassRoom::loadView();
    }

private:
    EntryLog *m_log;
    // Guarded, so a deleted main window reads as not visible instead of dangling.
    QPointer<QWidget> m_mainWindow;
};

class EntryMainViewController : public MainViewController
{
public:
    explicit EntryMainViewController(EntryLog *log)
        : m_log(log)
    {
    }
    // Every script the screen runs in its page, such as navBan(false), lands in the log between
    // the classroom milestones.
    void evaluatePageFunction(const QString &script) override
    {
        m_log->steps.append(script);
        MainViewController::evaluatePageFunction(script);
    }

protected:
    KQLivingClassRoom *makeClassRoom() override
    {
        m_log->steps.append("classroom made");
        // Records whether the earlier lesson's start date and eraser pen were already cleared when
        // the classroom is made.
        m_log->roomStateResetAtCreation = !KoUserAgroaInfo::shareRole().hasStartDate();
        m_log->penResetAtCreation = KoPenModel::sharePen().drawMode() == KoPenModel::kPenMode;
        return new RecordingClassRoom(m_log, view()->window());
    }

private:
    EntryLog *m_log;
};

class LessonEntryTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        // Both endpoints answer successfully unless a test replaces them.
        api.setJson(kRoomPath, kRoom);
        api.setJson(kUsersPath, kUsers);
        NetworkClient::shareClient().setBaseUrl(api.baseUrl());
        screen = openMainScreen(new EntryMainViewController(&log));
        // The log is cleared once the page has loaded, so only the entry's own steps remain.
        ASSERT_TRUE(waitUntil([this] { return screen->hasNaviView(); }, kWebTimeoutMs));
        log.steps.clear();
        // State of an earlier lesson, which the entry clears.
        KoUserAgroaInfo::shareRole().setClassStartDate();
        KoPenModel::sharePen().setEraserPen();
    }

    void TearDown() override
    {
        // The role, pen and network client are singletons, so they are reset for the tests that
        // follow.
        KoUserAgroaInfo::shareRole().resetUserAgroaInfo();
        KoPenModel::sharePen().resetPen();
        NetworkClient::resetForTesting();
        MainScreenFixture::TearDown();
    }

    KQLivingClassRoom *classRoom() const
    {
        // Null when no classroom window is open, or when its content is not a KQLivingClassRoom.
        KoBaseWindowController *window = delegate->classRoomWindowController();
        return window ? qobject_cast<KQLivingClassRoom *>(window->contentViewController()) : nullptr;
    }

    RouteServer api;
    EntryLog log;
    EntryMainViewController *screen = nullptr;
};

} // namespace

// Each case breaks one of the two fetches. A refusal shows the server's message, and a network
// failure shows the generic network text. An empty answer, code 112, a room without data or
// participants given as a list all end without a toast. In every case nothing from the earlier
// lesson is reset.
TEST_F(LessonEntryTest, AFailedFetchShowsItsToastAndLeavesEverythingAsItWas)
{
    using Status = QHttpServerResponder::StatusCode;
    struct Case
    {
        const char *name;
        RouteServer::Route room;
        RouteServer::Route users;
        QStringList toasts;
    };
    const RouteServer::Route roomOk{kRoom};
    const RouteServer::Route usersOk{kUsers};
    const RouteServer::Route networkDown{"down", Status::BadGateway, "text/plain"};
    const QList<Case> cases = {
        {"room refused", {R"({"hasError":1,"code":5,"message":"课程不存在"})"}, usersOk, {"课程不存在"}},
        {"room network failure", networkDown, usersOk, {"网络异常，请检查网络"}},
        {"room empty answer", {""}, usersOk, {}},
        {"room code 112", {R"({"hasError":1,"code":112,"message":"x"})"}, usersOk, {}},
        {"room without data", {R"({"hasError":0,"message":"no room"})"}, usersOk, {}},
        {"participants refused", roomOk, {R"({"hasError":1,"code":3,"message":"无权进入"})"}, {"无权进入"}},
        {"participants network failure", roomOk, networkDown, {"网络异常，请检查网络"}},
        {"participants as a list", roomOk, {R"({"hasError":0,"data":[{"teaUser":{"agoraUid":1}}]})"}, {}},
        {"participants code 112", roomOk, {R"({"hasError":1,"code":112})"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // HUDs left by the previous case are deleted, so the toasts counted belong to this case
        // only.
        for (KoProgressHUD *hud : screen->view()->findChildren<KoProgressHUD *>())
            delete hud;
        api.setRoute(kRoomPath, c.room);
        api.setRoute(kUsersPath, c.users);
        // Counted before the entry, so each case must make exactly one room request.
        const int roomRequests = api.count(kRoomPath);
        screen->resolveJsData(kEnter);
        // The entering flag is set before resolveJsData returns, while the fetch is still running.
        EXPECT_TRUE(screen->isEnteringLesson());
        ASSERT_TRUE(waitUntil([&] { return !screen->isEnteringLesson(); }));
        EXPECT_EQ(api.count(kRoomPath), roomRequests + 1);
        EXPECT_EQ(toasts(screen->view()), c.toasts);
        EXPECT_EQ(classRoom(), nullptr);
        EXPECT_TRUE(mainWindow->window()->isVisible());
        // The start date and eraser set in SetUp are still there, so a failed entry resets
        // nothing.
        EXPECT_TRUE(KoUserAgroaInfo::shareRole().hasStartDate());
        EXPECT_EQ(KoPenModel::sharePen().drawMode(), KoPenModel::kEraserMode);
        EXPECT_TRUE(log.steps.isEmpty());
    }
}

TEST_F(LessonEntryTest, ASuccessfulEntryResetsTheStateHidesTheMainWindowAndOpensTheClassroom)
{
    screen->resolveJsData(kEnter);
    // The second request arrives while the first is running and must not start its own fetches, so
    // each endpoint is called only once.
    screen->resolveJsData(kEnter); // a second click while the first entry runs
    ASSERT_TRUE(waitUntil([this] { return classRoom() != nullptr; }));
    QTest::qWait(100);
    EXPECT_EQ(api.count(kRoomPath), 1);
    EXPECT_EQ(api.count(kUsersPath), 1);
    // The room is asked for with courseUuid in a JSON body, while the participants take it as a
    // URL query item.
    EXPECT_EQ(QJsonDocument::fromJson(api.lastBody(kRoomPath)).object(), QJsonObject({{"courseUuid", "c-1"}}));
    EXPECT_EQ(QUrlQuery(api.lastUrl(kUsersPath)).queryItemValue("courseUuid"), "c-1");

    // The classroom is made before the page's navigation is unbanned, and shown after that.
    EXPECT_EQ(log.steps, (QStringList{"classroom made", "navBan(false)", "classroom shown"}));
    EXPECT_TRUE(log.roomStateResetAtCreation);
    EXPECT_TRUE(log.penResetAtCreation);
    // The main window is already hidden when the classroom's view loads, but its controller is
    // kept to return to.
    EXPECT_FALSE(log.mainVisibleWhenClassRoomShown);
    EXPECT_FALSE(mainWindow->window()->isVisible());
    EXPECT_EQ(delegate->mainWindowController(), mainWindow) << "the main window is kept during the lesson";

    KQLivingClassRoom *room = classRoom();
    EXPECT_EQ(room->courseModel().courseUuid, "c-1");
    // 19:30 to 20:15 gives 45 × 60 = 2700 seconds.
    EXPECT_EQ(room->courseModel().courseTotalTime(), 2700);
    EXPECT_EQ(room->livingClassInfo().channelKey, "ck");
    EXPECT_EQ(room->livingClassInfo().recordId, 3000000000ULL);
    EXPECT_EQ(room->agroaUidList().stuAgoraUid(), 3000000000LL);
    EXPECT_EQ(room->channelProfile(), 0);
    ASSERT_TRUE(KoUserAgroaInfo::shareRole().agroaUidList());
    EXPECT_EQ(KoUserAgroaInfo::shareRole().agroaUidList()->teaUserName(), "王老师");

    // While the lesson is open the page cannot start another one.
    screen->resolveJsData(kEnter);
    QTest::qWait(100);
    EXPECT_EQ(api.count(kRoomPath), 1);

    // Leaving reloads the page and brings the main window back.
    log.steps.clear();
    QSignalSpy reloading(screen->webView()->page(), &QWebEnginePage::loadStarted);
    // Closing the classroom runs navBan(false), brings the main window back, clears the classroom
    // controller and starts one page reload.
    room->closeClassRoom();
    EXPECT_TRUE(waitUntil([&] { return !reloading.isEmpty(); }));
    EXPECT_TRUE(mainWindow->window()->isVisible());
    EXPECT_EQ(log.steps, QStringList{"navBan(false)"});
    EXPECT_EQ(delegate->classRoomWindowController(), nullptr);
    EXPECT_EQ(reloading.count(), 1);

    // And a lesson can be entered again.
    screen->resolveJsData(kEnter);
    EXPECT_TRUE(waitUntil([this] { return classRoom() != nullptr; }));
}

TEST_F(LessonEntryTest, AnswersArrivingAfterTheMainScreenIsGoneAreDropped)
{
    // The main window is deleted while the room request is in flight. Its answer is dropped, so
    // the participant list is never asked for and no classroom opens.
    screen->resolveJsData(kEnter);
    delete mainWindow.data();
    ASSERT_TRUE(waitUntil([this] { return api.count(kRoomPath) == 1; }));
    QTest::qWait(200);
    EXPECT_EQ(api.count(kUsersPath), 0);
    EXPECT_EQ(delegate->classRoomWindowController(), nullptr);
}

// Runs the entry against the local service, with a logged-in token, the push socket and signaling
// over WebSocket. It also checks that the student joins the lesson's signaling channel and leaves
// it with the classroom.
TEST(LessonEntryLocalService, TheLessonOfNowOpensTheClassroomAndLeavingBringsTheCourseListBack)
{
    DevServiceProcess service;
    QString errorText;
    ASSERT_TRUE(service.start(&errorText)) << errorText.toStdString();
    UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
    UserManager::sharedManager().setToken(service.login());
    NetworkClient::shareClient().setBaseUrl(service.url(QStringLiteral("/")));
    MainViewController::setPageBaseUrl(service.url(QString()));
    GCDSocketManager socket(QStringLiteral("127.0.0.1"), service.pushPort());
    GCDSocketManager::setSharedForTests(&socket);
    const QString appId = QString::fromUtf8(VantikoConfig::kAppId);
    AgoraAPI::setSharedInstanceForTesting(std::make_unique<AgoraAPI>(
        appId, WebSocketSignalingTransport::factory(service.signalingUrl(), {3000, 10000})));
    // The accounts in the lesson's signaling channel.
    const auto members = [&service] {
        // Asks the service's control endpoint for the current members of the lesson's signaling
        // channel.
        return service.get(QStringLiteral("/__control/signaling/state")).json().value("channels").toObject()
            .value("sig-course-1001").toArray();
    };
    {
        AppDelegate delegate;
        auto *main = create<KoMainWindowController>(QRectF(0, 0, AppDelegate::kMainWidth, AppDelegate::kMainHeight));
        delegate.setMainWindowController(main);
        auto *screen = qobject_cast<MainViewController *>(main->contentViewController());
        ASSERT_NE(screen, nullptr);
        // With no reveal delay, the page shows as soon as it has loaded.
        screen->setRevealDelayMs(0);
        ASSERT_TRUE(waitUntil([screen] { return screen->hasNaviView(); }, kWebTimeoutMs));

        // The student presses the lesson that runs now.
        ASSERT_TRUE(pressLessonOfNow(screen));
        ASSERT_TRUE(waitUntil([&] { return delegate.classRoomWindowController() != nullptr; }, kWebTimeoutMs));
        EXPECT_FALSE(main->window()->isVisible());
        auto *room = qobject_cast<KQLivingClassRoom *>(delegate.classRoomWindowController()->contentViewController());
        ASSERT_NE(room, nullptr);
        EXPECT_FALSE(room->courseModel().courseUuid.isEmpty());
        EXPECT_FALSE(room->livingClassInfo().commChannelId.isEmpty());

        QStringList paths;
        for (const QJsonValue &entry : service.get(QStringLiteral("/__control/requests")).json().value("requests").toArray())
            paths.append(entry.toObject().value("path").toString());
        EXPECT_TRUE(paths.contains(kRoomPath));
        EXPECT_TRUE(paths.contains(kUsersPath));
        // The room request comes before the last participant request.
        EXPECT_LT(paths.indexOf(kRoomPath), paths.lastIndexOf(kUsersPath));
        // The student is present in the lesson's channel while in the classroom.
        EXPECT_TRUE(waitUntil([&] { return members() == QJsonArray{"200001"}; }));

        QSignalSpy reloaded(screen->webView()->page(), &QWebEnginePage::loadFinished);
        room->closeClassRoom();
        // Leaving the classroom takes the student out of the channel, and the page then finishes
        // reloading.
        EXPECT_TRUE(waitUntil([&] { return members().isEmpty(); }));
        EXPECT_TRUE(main->window()->isVisible());
        EXPECT_TRUE(reloaded.wait(kWebTimeoutMs));
        EXPECT_TRUE(screen->webView()->isVisible());
    }
    // Clears the shared instances that point at objects on this stack, then delivers pending
    // deferred deletions before the next test.
    GCDSocketManager::setSharedForTests(nullptr);
    AgoraAPI::setSharedInstanceForTesting(nullptr);
    NetworkClient::resetForTesting();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Two close events arrive back to back, as from the window system. The classroom is left once, and
// only after the close event has been handled. Both window states are covered, and each pass
// re-enters the lesson.
TEST_F(LessonEntryTest, AWindowManagerCloseLeavesTheLessonOnceInAndOutOfFullScreen)
{
    for (bool fullScreen : {true, false}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "normal window");
        screen->resolveJsData(kEnter);
        ASSERT_TRUE(waitUntil([this] { return classRoom() != nullptr; }));
        QPointer<KoBaseWindowController> classRoomWindow = delegate->classRoomWindowController();
        if (!fullScreen)
            classRoomWindow->window()->showNormal();
        int leaves = 0;
        QObject::connect(classRoom(), &KQLivingClassRoom::didLeaveClassRoom, [&] { ++leaves; });
        log.steps.clear();

        // Two closes from the window system, as a double Alt+F4 sends them.
        for (int i = 0; i < 2; ++i) {
            QCloseEvent close;
            // Sent to the QWindow handle, the way the window system delivers a close.
            QCoreApplication::sendEvent(classRoomWindow->window()->windowHandle(), &close);
        }
        EXPECT_EQ(leaves, 0) << "the leave runs after the close event, not inside it";
        ASSERT_TRUE(waitUntil([&] { return classRoomWindow.isNull(); }));
        EXPECT_EQ(leaves, 1);
        EXPECT_EQ(delegate->classRoomWindowController(), nullptr);
        EXPECT_TRUE(mainWindow->window()->isVisible());
        EXPECT_EQ(log.steps, QStringList{"navBan(false)"});
        // Leaving the classroom also shows the menu bar again.
        EXPECT_TRUE(delegate->isMenuBarVisible());
    }
}
