/*
 * Runs the student's classroom against a local development service process with a scripted
 * teacher. Before each test the fixture logs in, fetches the course room and participant list,
 * points the shared signaling API at the service's WebSocket, and has the teacher join. Tests
 * enter the lesson through the app delegate, drive the teacher, and read back what the service saw
 * through its __control endpoints. They check commands in both directions, and that leaving or
 * quitting leaves the signaling channel and the media engine exactly once.
 */
#include "ClassRoomViews.h"
#include "DevServiceProcess.h"
#include "FakeRtcEngine.h"
#include "TestSupport.h"
#include "ToastTexts.h"

#include "app/AppDelegate.h"
#include "classroom/ChannelCommands.h"
#include "classroom/KQLivingClassRoom.h"
#include "courses/KoUserAgroaInfo.h"
#include "foundation/ModelMapper.h"
#include "kits/signaling/AgoraAPI.h"
#include "kits/signaling/WebSocketSignalingTransport.h"
#include "whiteboard/KoPenModel.h"

#include "VantikoConfig.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kCourse = QStringLiteral("course-1001");
const QString kStudent = QStringLiteral("200001");

// The local service with its scripted teacher in the lesson, and the
// student's classroom made as the lesson entry makes it, on the service's
// signaling and the test media engine.
class ClassRoomServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The shared room and pen models point at fixture members so the tests can inspect what
        // the classroom writes to them; TearDown resets both to null.
        KoUserAgroaInfo::setSharedForTests(&m_room);
        KoPenModel::setSharedForTests(&m_pen);
        QString errorText;
        ASSERT_TRUE(m_service.start(&errorText)) << errorText.toStdString();
        const QString token = m_service.login();
        const QJsonObject room = m_service.postJson(QStringLiteral("client/course/iosGetCourseRoom"),
                                                    {{"courseUuid", kCourse}}, token)
                                     .json()
                                     .value("data")
                                     .toObject();
        const QJsonObject users =
            m_service.get(QStringLiteral("common/getCourseUserList?courseUuid=") + kCourse, token).json().value("data").toObject();
        m_info = ModelMapper::fromJson<KQLivingClassInfo>(room);
        m_participants = ModelMapper::fromJson<KoClassAgoraUidList>(users);
        // The student's uid must equal kStudent, because members() and the filters on received
        // frames match the student by that account.
        ASSERT_EQ(m_participants.stuAgoraUid(), kStudent.toLongLong());
        // Installed before any classroom exists, so the classroom's signaling goes to this
        // service.
        AgoraAPI::setSharedInstanceForTesting(std::make_unique<AgoraAPI>(
            QString::fromUtf8(VantikoConfig::kAppId),
            WebSocketSignalingTransport::factory(m_service.signalingUrl(), {3000, 10000})));
        ASSERT_TRUE(control(QStringLiteral("teacher/join?course=") + kCourse).value("joined").toBool());
    }

    void TearDown() override
    {
        // Terminating first makes the delegate close any classroom still open. Deferred deletes
        // are then flushed so classroom objects are gone before the shared instances they use are
        // cleared.
        m_delegate.applicationWillTerminate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AgoraAPI::setSharedInstanceForTesting(nullptr);
        KoUserAgroaInfo::setSharedForTests(nullptr);
        KoPenModel::setSharedForTests(nullptr);
    }

    // Builds the classroom as the lesson entry does and hands it to the delegate. It waits until
    // the service lists the student in the signaling channel and the fake engine reports a media
    // join; a timeout only fails an expectation, and the classroom is still returned.
    KQLivingClassRoom *enterLesson()
    {
        auto *classRoom = new KQLivingClassRoom;
        classRoom->setCourseModel(CourseModel());
        classRoom->setAgroaUidList(m_participants);
        classRoom->setLivingClassInfo(m_info);
        classRoom->setChannelProfile(0);
        classRoom->setReLoadMainWebviewBlock([this] { ++m_reloads; });
        m_delegate.enterClassRoomWithViewController(classRoom);
        EXPECT_TRUE(waitUntil([&] { return members().contains(kStudent); }));
        EXPECT_TRUE(waitUntil([&] { return m_engine.isJoined(); }));
        return classRoom;
    }

    // A null body sends a GET; any other body, even an empty non-null one, is POSTed.
    QJsonObject control(const QString &command, const QByteArray &body = {})
    {
        QNetworkRequest request(m_service.url(QStringLiteral("__control/") + command));
        return m_service.send(request, body.isNull() ? "GET" : "POST", body).json();
    }
    bool teacherSends(const QString &command, int chunkUnits = 0)
    {
        // A non-zero chunkUnits asks the service's teacher to send the command in chunks of that
        // many units.
        const QString path = chunkUnits ? QStringLiteral("teacher/channel?chunk=%1").arg(chunkUnits)
                                        : QStringLiteral("teacher/channel");
        return control(path, command.toUtf8()).value("sent").toBool();
    }
    QStringList members()
    {
        QStringList accounts;
        for (const QJsonValue &account :
             control(QStringLiteral("signaling/state")).value("channels").toObject().value(m_info.signallingChannelId).toArray())
            accounts.append(account.toString());
        return accounts;
    }
    // The student's commands as the teacher read them, chunks joined.
    QStringList commandsFromStudent()
    {
        QStringList commands;
        for (const QJsonValue &entry : control(QStringLiteral("teacher/received")).value("commands").toArray())
            if (entry.toObject().value("from") == kStudent)
                commands.append(entry.toObject().value("command").toString());
        return commands;
    }
    int studentLeftCount()
    {
        int count = 0;
        for (const QJsonValue &frame : control(QStringLiteral("teacher/received")).value("received").toArray())
            count += frame.toObject().value("op") == "user_left" && frame.toObject().value("account") == kStudent;
        return count;
    }

    DevServiceProcess m_service;
    FakeRtcEngine m_engine;
    KoUserAgroaInfo m_room;
    KoPenModel m_pen;
    AppDelegate m_delegate;
    KQLivingClassInfo m_info;
    KoClassAgoraUidList m_participants;
    int m_reloads = 0;
};

} // namespace

TEST_F(ClassRoomServiceTest, TheTeachersCommandsReachTheClassroomAndALongChatLineReachesTheTeacherWhole)
{
    ToastWatch toasts;
    KQLivingClassRoom *classRoom = enterLesson();
    using namespace ChannelCommands;
    const QString teacherUid = QString::number(m_participants.teaAgoraUid());
    ASSERT_TRUE(teacherSends(envelope(kLessonStart, QJsonObject{{"role", 0}, {"time", 0}, {"uid", teacherUid}})));
    ASSERT_TRUE(teacherSends(envelope(kGrantPen, QString())));
    EXPECT_TRUE(waitUntil([&] { return toasts.texts().contains("主讲开启授权"); }));
    ASSERT_TRUE(teacherSends(envelope(kChat, QJsonObject{{"msg", "请看黑板"}, {"role", 0}, {"time", 1}})));
    const QString longLine(7000, u'题');
    // 7000 units at a chunk size of 5120 go out in two pieces, yet the check below expects one
    // whole chat line, so the classroom must rejoin them.
    ASSERT_TRUE(teacherSends(envelope(kChat, QJsonObject{{"msg", longLine}, {"role", 0}, {"time", 2}}), 5120));
    KoVideosAreaV *videos = classRoom->videosAreaV();
    ASSERT_TRUE(waitUntil([&] { return ClassRoomViews::chatLines(videos).size() == 2; }));
    EXPECT_EQ(ClassRoomViews::chatLines(videos), (QStringList{"老师：请看黑板", "老师：" + longLine}));
    // The lesson-start uid sets the broadcaster, and kGrantPen turns on drawing in the shared pen
    // model.
    EXPECT_EQ(m_room.broadcastAgoraUid(), quint64(m_participants.teaAgoraUid()));
    EXPECT_TRUE(m_room.hasStartDate());
    EXPECT_TRUE(m_pen.authDraw());

    const QString studentLine(6000, u'答');
    // The 6000-unit line must reach the teacher as exactly one command whose message is the whole
    // text.
    ClassRoomViews::sendChatLine(videos, studentLine);
    ASSERT_TRUE(waitUntil([&] { return !commandsFromStudent().isEmpty(); }));
    const QStringList commands = commandsFromStudent();
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(chatLine(parseObject(commands.first())->value("methodparam").toString())->msg, studentLine);
}

TEST_F(ClassRoomServiceTest, LeavingAndQuittingEachLeaveTheChannelsOnce)
{
    // Both ways of ending share one fixture, so counts are taken as differences from leftBefore,
    // and the reload and engine records are reset first.
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "leave button");
        const int leftBefore = studentLeftCount();
        m_reloads = 0;
        m_engine.clearCalls();
        KQLivingClassRoom *classRoom = enterLesson();
        if (quit)
            m_delegate.applicationWillTerminate();
        else
            classRoom->classRoomNaviView()->leaveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !members().contains(kStudent); }));
        // A second terminate after the leave must not leave again: the checks below expect one
        // user_left frame, one reload and one leaveChannel call.
        m_delegate.applicationWillTerminate();
        QTest::qWait(200);
        EXPECT_EQ(studentLeftCount() - leftBefore, 1);
        EXPECT_EQ(m_reloads, 1);
        EXPECT_EQ(m_engine.callNames().count("leaveChannel"), 1);
        EXPECT_EQ(m_delegate.classRoomWindowController(), nullptr);
        const QJsonArray accounts = control(QStringLiteral("signaling/state")).value("accounts").toArray();
        for (const QJsonValue &account : accounts)
            EXPECT_NE(account.toObject().value("account").toString(), kStudent) << "still logged in";
        // Flushes deleted classroom objects before the next pass enters a new lesson.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
