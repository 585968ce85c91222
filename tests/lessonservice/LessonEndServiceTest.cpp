/*
 * Drives a student's real classroom against a locally started development service and its scripted
 * teacher, to check how ending a lesson travels. SetUp starts the service, points the session, the
 * HTTP client, the page loader, the push socket and the signaling client at it, then opens the
 * lesson of now from the main screen and waits until the teacher is the classroom's anchor. The
 * tests act through the classroom's widgets and the notice dialogs, and read back what the service
 * logged through its control endpoints. Arrival numbers from the request log and from the
 * teacher's log share one count, so the tests can order a "24" against an end request.
 */
#include "DevServiceProcess.h"
#include "MainScreenFixture.h"
#include "SilentTcpForwarder.h"

#include "classroom/KQLivingClassRoom.h"
#include "classroom/toolbar/KoToolBarAreaView.h"
#include "courses/KoUserAgroaInfo.h"
#include "kits/signaling/AgoraAPI.h"
#include "kits/signaling/WebSocketSignalingTransport.h"
#include "network/NetworkClient.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"

#include "VantikoConfig.h"

#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

namespace {

// The course and the student account that the service's scripted data serves; members() and
// endArrivals() match on these values.
const QString kCourse = QStringLiteral("course-1001");
const QString kStudent = QStringLiteral("200001");

// The one notice dialog on screen, if any.
KoTipsViewController *shownDialog()
{
    // Walks every top-level window and returns the first visible modal window whose content is a
    // tips controller, so a hidden or closed notice never counts.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<KoModalWindow *>(widget);
        if (window && window->isVisible())
            if (auto *tips = qobject_cast<KoTipsViewController *>(window->contentViewController()))
                return tips;
    }
    return nullptr;
}

// Waits for a dialog with the text and ends it with the button of the title.
bool answerDialog(const QString &info, const QString &buttonTitle)
{
    // shownDialog() is called again inside the predicate because the dialog on screen can change
    // between polls.
    if (!waitUntil([&] { return shownDialog() && shownDialog()->infoTextL()->text() == info; }))
        return false;
    KoTipsViewController *tips = shownDialog();
    // Matches the button by its attributed title and presses it through the controller's btnClick,
    // the same path a mouse click takes. It returns false when no button has that title.
    for (KoBaseButton *button : tips->buttons()) {
        if (button->attributedTitle() && button->attributedTitle()->text == buttonTitle) {
            tips->btnClick(button);
            return true;
        }
    }
    return false;
}

} // namespace

// A student in the lesson of now with the local service's scripted teacher.
class LessonEndService : public testing::Test
{
protected:
    // Setup order matters: the session, the base URLs, the push socket and the signaling instance
    // must all point at the service before AppDelegate builds the main window, which starts
    // loading and connecting at once.
    void SetUp() override
    {
        QString errorText;
        ASSERT_TRUE(m_service.start(&errorText)) << errorText.toStdString();
        // A memory secret store keeps the token set just below out of any store that outlives the
        // test.
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
        UserManager::sharedManager().setToken(m_service.login());
        NetworkClient::shareClient().setBaseUrl(m_service.url(QStringLiteral("/")));
        MainViewController::setPageBaseUrl(m_service.url(QString()));
        // The push socket is set as the shared instance and kept alive by m_socket until TearDown
        // unsets it.
        m_socket = std::make_unique<GCDSocketManager>(QStringLiteral("127.0.0.1"), m_service.pushPort());
        GCDSocketManager::setSharedForTests(m_socket.get());
        // The student's signaling goes through a path the test can stall.
        ASSERT_TRUE(m_signalingPath.listen(quint16(m_service.signalingUrl().port())));
        // The forwarder is given the service's signaling port, and the client's URL is rewritten
        // to the forwarder's port, so every student signaling frame crosses the path that goSilent
        // and resume control.
        QUrl signalingUrl = m_service.signalingUrl();
        signalingUrl.setPort(m_signalingPath.port());
        AgoraAPI::setSharedInstanceForTesting(std::make_unique<AgoraAPI>(
            QString::fromUtf8(VantikoConfig::kAppId), WebSocketSignalingTransport::factory(signalingUrl, {3000, 10000})));
        // The scripted teacher joins the course's channel first, so the student finds it there
        // when the classroom opens.
        ASSERT_TRUE(control(QStringLiteral("teacher/join?course=") + kCourse).value("joined").toBool());

        // With the main window built, the test presses the lesson of now and takes the classroom
        // from the delegate's classroom window controller.
        m_delegate = std::make_unique<AppDelegate>();
        m_main = create<KoMainWindowController>(QRectF(0, 0, AppDelegate::kMainWidth, AppDelegate::kMainHeight));
        m_delegate->setMainWindowController(m_main);
        m_screen = qobject_cast<MainViewController *>(m_main->contentViewController());
        ASSERT_NE(m_screen, nullptr);
        // A zero reveal delay and a 50 ms leave cooldown keep the waits in each test short.
        m_screen->setRevealDelayMs(0);
        ASSERT_TRUE(waitUntil([this] { return m_screen->hasNaviView(); }, kWebTimeoutMs));
        ASSERT_TRUE(pressLessonOfNow(m_screen));
        ASSERT_TRUE(waitUntil([&] { return m_delegate->classRoomWindowController() != nullptr; }, kWebTimeoutMs));
        m_room = qobject_cast<KQLivingClassRoom *>(m_delegate->classRoomWindowController()->contentViewController());
        ASSERT_NE(m_room, nullptr);
        m_room->setLeaveCooldownMs(50);
        // The teacher starts the lesson and is its anchor.
        ASSERT_TRUE(waitUntil([&] { return members().contains(kStudent); }));
        // The teacher's channel message names uid 100001; the wait that follows holds until the
        // student's role records that uid as the broadcaster.
        control(QStringLiteral("teacher/channel"),
                R"({"methodtype":"23","methodparam":"{\"role\":0,\"time\":0,\"uid\":\"100001\"}","scaling":""})");
        ASSERT_TRUE(waitUntil([&] { return KoUserAgroaInfo::shareRole().broadcastAgoraUid() == 100001; }));
    }

    // Teardown runs in reverse: the classroom closes first if it still exists, then the delegate
    // goes, then the shared instances are unset so the next test builds new ones.
    void TearDown() override
    {
        if (m_room)
            m_room->closeClassRoom();
        m_delegate.reset();
        GCDSocketManager::setSharedForTests(nullptr);
        AgoraAPI::setSharedInstanceForTesting(nullptr);
        NetworkClient::resetForTesting();
        // Flushes objects queued with deleteLater so none of them outlives the fixture's service
        // and sockets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Sends GET when the body is null, which the default argument is, and POST otherwise; a string
    // literal argument is never null, so any given body is posted.
    QJsonObject control(const QString &command, const QByteArray &body = {})
    {
        QNetworkRequest request(m_service.url(QStringLiteral("/__control/") + command));
        return m_service.send(request, body.isNull() ? "GET" : "POST", body).json();
    }
    // Reads the accounts the service lists in the course's signaling channel, which is named
    // "sig-" plus the course id.
    QStringList members()
    {
        QStringList accounts;
        for (const QJsonValue &account :
             control(QStringLiteral("signaling/state")).value("channels").toObject().value("sig-" + kCourse).toArray())
            accounts.append(account.toString());
        return accounts;
    }
    QJsonObject teacherReceived() { return control(QStringLiteral("teacher/received")); }
    // When the service handled each end of the lesson, by its arrival number.
    QList<qint64> endArrivals()
    {
        QList<qint64> arrivals;
        // Keeps only updateEndTime requests for this course, in the order the service logged them.
        for (const QJsonValue &entry : control(QStringLiteral("requests")).value("requests").toArray()) {
            const QJsonObject request = entry.toObject();
            if (request.value("path").toString() == u"/client/course/updateEndTime"
                && request.value("params").toObject().value("courseUuid").toString() == kCourse)
                arrivals.append(request.value("arrival").toInteger());
        }
        return arrivals;
    }
    // When the teacher got each "24", on the same count as the requests.
    QList<qint64> stopRecordArrivals()
    {
        QList<qint64> arrivals;
        for (const QJsonValue &entry : teacherReceived().value("stopRecords").toArray())
            arrivals.append(entry.toObject().value("arrival").toInteger());
        return arrivals;
    }
    QStringList instantsFromStudent()
    {
        QStringList texts;
        // Only frames sent from the student's account are kept, in the order the teacher received
        // them.
        for (const QJsonValue &frame : teacherReceived().value("instants").toArray())
            if (frame.toObject().value("from") == kStudent)
                texts.append(frame.toObject().value("msg").toString());
        return texts;
    }

    DevServiceProcess m_service;
    SilentTcpForwarder m_signalingPath;
    std::unique_ptr<GCDSocketManager> m_socket;
    std::unique_ptr<AppDelegate> m_delegate;
    KoMainWindowController *m_main = nullptr;
    MainViewController *m_screen = nullptr;
    // A QPointer, because the classroom can be deleted after it closes; the tests check for null
    // before they touch it.
    QPointer<KQLivingClassRoom> m_room;
};

// The end of the lesson is reported only once the service has the "24": with
// the student's signaling stalled, nothing is posted until the path is back.
TEST_F(LessonEndService, TheStopRecordingCommandReachesTheServiceBeforeTheEnd)
{
    // The leave button asks the teacher to end the lesson, and the teacher's answer arrives as a
    // notice dialog.
    m_room->toolBarAreaView()->applyLeaveBtn()->click();
    ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
    // Hold stalls the student's signaling after the dialog is shown, so the "24" sent after the
    // answer cannot reach the service yet.
    m_signalingPath.goSilent(SilentTcpForwarder::SilenceMode::Hold);
    ASSERT_TRUE(answerDialog(QStringLiteral("对方同意了你的下课请求"), QStringLiteral("知道了")));
    // A client that does not wait posts the end at once.
    waitUntil([&] { return !endArrivals().isEmpty(); }, 1000);
    // The result of the one-second wait is ignored: an end posted during the stall would be logged
    // before the "24" arrives and fail the ordering check below.
    m_signalingPath.resume();

    // Exactly one end once the path is back: the client neither drops the end nor posts it twice.
    ASSERT_TRUE(waitUntil([&] { return endArrivals().size() == 1; }));
    const QList<qint64> stops = stopRecordArrivals();
    ASSERT_EQ(stops.size(), 1);
    // Passes only when the service logged the "24" before the end, both counted on the same
    // arrival numbering.
    EXPECT_LT(stops.first(), endArrivals().first());
    // The classroom either reports it has left or has already been deleted.
    EXPECT_TRUE(waitUntil([&] { return !m_room || m_room->hasLeftClassRoom(); }));
}

TEST_F(LessonEndService, TheTeachersRequestRefusedReachesItAsNo)
{
    // The scripted teacher asks for the end; refusing it must send "no" back to the teacher and
    // keep the classroom open.
    control(QStringLiteral("teacher/ask"));
    ASSERT_TRUE(answerDialog(QStringLiteral("对方请求下课"), QStringLiteral("拒绝")));
    EXPECT_TRUE(waitUntil([&] { return instantsFromStudent() == QStringList{"no"}; }));
    EXPECT_FALSE(m_room->hasLeftClassRoom());
}

TEST_F(LessonEndService, ARefusedEndKeepsTheClassroomOpenAndAnAgreedOneReturnsToTheCourseList)
{
    // Watches toasts on the classroom's view so the service's refusal message can be seen.
    ToastWatch toasts(m_room->view());
    // The service refuses the first end of the lesson.
    control(QStringLiteral("refuse?api=client/course/updateEndTime&message=") + QStringLiteral("课程尚未结束"));
    // First round: the teacher agrees, but the service refuses the end it was configured to
    // refuse.
    m_room->toolBarAreaView()->applyLeaveBtn()->click();
    ASSERT_TRUE(answerDialog(QStringLiteral("对方同意了你的下课请求"), QStringLiteral("知道了")));
    // The refusal shows as a toast with the service's message, and the classroom stays open.
    ASSERT_TRUE(waitUntil([&] { return toasts.texts().contains(QStringLiteral("课程尚未结束")); }));
    EXPECT_FALSE(m_room->hasLeftClassRoom());
    // The "24" is still sent for the refused end, so the second round must bring a second one.
    EXPECT_TRUE(waitUntil([&] { return teacherReceived().value("stopRecords").toArray().size() == 1; }));

    // Asked again, the teacher agrees and the service accepts the end.
    QTest::qWait(100);
    // The spy is made before the second end so that a course list reload at any point after it is
    // caught.
    QSignalSpy reloaded(m_screen->webView()->page(), &QWebEnginePage::loadFinished);
    m_room->toolBarAreaView()->applyLeaveBtn()->click();
    ASSERT_TRUE(answerDialog(QStringLiteral("对方同意了你的下课请求"), QStringLiteral("知道了")));
    // The classroom may already be gone (released after its close) when this looks.
    ASSERT_TRUE(waitUntil([&] { return !m_room || m_room->hasLeftClassRoom(); }));
    // Two "24" records and two ends must interleave as stop, end, stop, end: each end waits for
    // its own "24".
    EXPECT_TRUE(waitUntil([&] { return teacherReceived().value("stopRecords").toArray().size() == 2; }));
    // Each "24" reached the service before its end, the refused one and the accepted one.
    const QList<qint64> stops = stopRecordArrivals();
    const QList<qint64> ends = endArrivals();
    ASSERT_EQ(ends.size(), 2);
    EXPECT_LT(stops.at(0), ends.at(0));
    EXPECT_LT(ends.at(0), stops.at(1));
    EXPECT_LT(stops.at(1), ends.at(1));
    // The student sends "00" once for each end, and these are its only instant messages from the
    // student's account.
    EXPECT_EQ(instantsFromStudent(), (QStringList{"00", "00"}));
    // After the agreed end, the main window is visible again and its page reloads.
    EXPECT_TRUE(m_main->window()->isVisible());
    EXPECT_TRUE(reloaded.wait(kWebTimeoutMs));
}
