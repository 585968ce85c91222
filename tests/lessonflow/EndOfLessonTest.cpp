/*
 * Tests how the student's classroom ends a lesson, using LessonFlowFixture's scripted API server
 * for the end-course and recording replies and its record of sent signalling frames. The table
 * shows that any reply with hasError 0 closes the classroom, and which toast each failure shows
 * instead. The other tests cover a failed recording request shown once, an end answer arriving
 * after the classroom is deleted, an agreed end that must not wait for held signalling, and the
 * countdown label with its three-minute warning and the teacher's delay.
 */
#include "LessonFlowFixture.h"
#include "ToastTexts.h"

#include "classroom/ChannelCommands.h"
#include "classroom/topbar/KoClassRoomNaviView.h"

#include <QLabel>
#include <QTest>
#include <QThread>
#include <QUrlQuery>

namespace {
const QString kEndCourse = QStringLiteral("/client/course/updateEndTime");
const QString kRecord = QStringLiteral("/client/course/record");
} // namespace

class EndOfLessonTest : public LessonFlowFixture
{
protected:
    // A known uuid so the request bodies can be checked against it.
    EndOfLessonTest() { m_course.courseUuid = QStringLiteral("course-1"); }

    // Counts requests by URL path; the bool comparison adds 0 or 1.
    int requestsTo(const QString &path) const
    {
        int count = 0;
        for (const ApiTestServer::SeenRequest &request : m_api.requests())
            count += request.url.path() == path;
        return count;
    }
};

struct EndCase
{
    const char *name;
    // The raw body the server answers the end request with; closes is whether the classroom
    // leaves, toasts the texts shown instead.
    QByteArray reply;
    bool closes;
    QStringList toasts;
};

void PrintTo(const EndCase &c, std::ostream *out)
{
    *out << c.name;
}

class EndOfLessonTable : public EndOfLessonTest, public testing::WithParamInterface<EndCase>
{
};

// "24" goes out before the end is reported whatever the answer; any success
// closes, a null data included.
TEST_P(EndOfLessonTable, StopsTheRecordingThenReportsTheEnd)
{
    const EndCase &c = GetParam();
    m_api.setReplyFor(kEndCourse, c.reply);
    // The "24" is in the signaling client's hands before the end is posted;
    // its frame leaves on the client's thread, which is given a moment.
    QStringList sentBeforeTheEnd;
    // Runs when the server sees a request. On the end request it polls the sent commands for up to
    // two seconds, in 1 ms sleeps, and keeps a snapshot, so the snapshot holds only what was sent
    // before the end was posted.
    m_api.setOnRequest([&](const ApiTestServer::SeenRequest &request) {
        if (request.url.path() != kEndCourse)
            return;
        QDeadlineTimer grace(2000);
        while (sentCommands().isEmpty() && !grace.hasExpired())
            QThread::msleep(1);
        sentBeforeTheEnd = sentCommands();
    });
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    classRoom->activeEndCourse();
    ASSERT_TRUE(waitUntil([&] { return requestsTo(kEndCourse) == 1; }));
    // The body must be exactly the course uuid and nothing else.
    EXPECT_EQ(QJsonDocument::fromJson(m_api.requests().last().body).object(), (QJsonObject{{"courseUuid", "course-1"}}));
    EXPECT_EQ(sentBeforeTheEnd, QStringList{"24:StopRecord_channel_message"});
    // The answer is handled once the classroom closes or shows why not.
    waitUntil([&] { return classRoom->hasLeftClassRoom() || !toastTexts(classRoom->view()).isEmpty(); });
    EXPECT_EQ(classRoom->hasLeftClassRoom(), c.closes);
    // m_leaves counts leave reports, so a refused end must report none.
    EXPECT_EQ(m_leaves, c.closes ? 1 : 0);
    EXPECT_EQ(toastTexts(classRoom->view()), c.toasts);
}

// A failure toast uses the server's message when there is one; code 112 shows its own fixed text
// whatever the message says, and a failure without a message, or an empty body, shows a fixed
// retry text.
INSTANTIATE_TEST_SUITE_P(
    Answers, EndOfLessonTable,
    testing::Values(EndCase{"Data", R"({"hasError":0,"data":{"endTime":1}})", true, {}},
                    EndCase{"MessageInPlaceOfData", R"({"hasError":0,"message":"已下课"})", true, {}},
                    EndCase{"EmptySuccess", R"({"hasError":0,"data":null,"message":""})", true, {}},
                    EndCase{"EmptyText", R"({"hasError":0,"data":""})", true, {}},
                    EndCase{"Refused", R"({"hasError":1,"code":1,"message":"课程尚未结束"})", false, {"课程尚未结束"}},
                    EndCase{"SignInGone", R"({"hasError":1,"code":112,"message":"token expired"})", false, {"登录已失效"}},
                    EndCase{"RefusedWithoutMessage", R"({"hasError":1,"code":7})", false, {"下课未成功，请稍后再试"}},
                    EndCase{"EmptyAnswer", "", false, {"下课未成功，请稍后再试"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The recording is requested while joining and its failure becomes a toast; calling
// startRecordServices again afterwards must not send a second request.
TEST_F(EndOfLessonTest, TheRecordingIsAskedForOnceAndItsFailureShownAsAToast)
{
    m_api.setReplyFor(kRecord, R"({"hasError":1,"code":1,"message":"录制服务不可用"})");
    ToastWatch toasts;
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    ASSERT_TRUE(waitUntil([&] { return toasts.texts() == QStringList{"录制服务不可用"}; }));
    classRoom->startRecordServices();
    QTest::qWait(100);
    EXPECT_EQ(requestsTo(kRecord), 1);
    // Takes the first request as the recording one, since it is sent while joining.
    const QJsonObject sent = QJsonDocument::fromJson(m_api.requests().first().body).object();
    EXPECT_EQ(sent.value("courseUuid").toString(), "course-1");
    EXPECT_EQ(sent.value("signallingChannelId").toString(), kChannel);
}

// The answer to the end request arrives after the controller is deleted and must do nothing; the
// one leave counted comes from closeClassRoom.
TEST_F(EndOfLessonTest, AnAnswerAfterTheCloseIsDropped)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    classRoom->activeEndCourse();
    classRoom->closeClassRoom();
    ASSERT_TRUE(waitUntil([&] { return requestsTo(kEndCourse) == 1; }));
    delete classRoom; // the window goes with the controller
    QTest::qWait(100);
    EXPECT_EQ(m_leaves, 1);
}

// With the student's signaling held (the connection lost, the service out of
// reach), the agreed end does not wait for the "24" to be given up, which
// takes the retries and the session's grace: the course list is back within
// the bound.
TEST_F(EndOfLessonTest, WithSignalingHeldTheAgreedEndClosesWithinTheBound)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    teacher();
    m_room.markAnchorWithUid(kTeacher.toULongLong(), 0);
    classRoom->toolBarAreaViewApplyLeaveClass();
    ASSERT_TRUE(teacherEvents().waitFor(QStringLiteral("instant:%1:00").arg(kStudent)));
    instantFrom(kTeacher, QStringLiteral("ok"));
    ASSERT_TRUE(waitForDialog());
    // Makes the signalling service unreachable and drops the student's connection after the
    // agreement dialog is up, so the stop-recording command cannot go out.
    m_server.setReachable(false);
    ASSERT_TRUE(m_server.drop(kStudent));
    endDialog(1);
    // The bound is 20 seconds.
    EXPECT_TRUE(waitUntil([&] { return m_leaves == 1; }, 20000));
    EXPECT_EQ(requestsTo(kEndCourse), 1);
}

// The countdown in the classroom: the label, the warning, the teacher's delay.
TEST_F(EndOfLessonTest, TheLabelCountsDownWarnsAtThreeMinutesAndFollowsTheTeachersDelay)
{
    m_course.value.courseDate = QStringLiteral("2026-12-14");
    m_course.value.startTime = QStringLiteral("18:00");
    m_course.value.endTime = QStringLiteral("19:00");
    const qint64 end = m_course.endTimeStamp();
    // The server time is 181 seconds before the end, so the label first reads 00:03:01.
    m_info.sysTime = (end - 181) * 1000;
    qint64 nowMs = 0;
    KQLivingClassRoom *classRoom = makeClassRoom();
    classRoom->setCountdownClock([&nowMs] { return nowMs; });
    classRoom->view()->resize(1440, 900);
    QLabel *label = classRoom->avaiableTimeL();
    EXPECT_EQ(label->text(), QStringLiteral("00:03:01"));
    // The first tick is applied at once and leaves 180, so no warning yet.
    ASSERT_TRUE(waitUntil([&] { return classRoom->countdownDriver().countdown().timeout() == 180; }));
    EXPECT_TRUE(openDialogs().isEmpty());
    nowMs += 1000;
    // The tick that shows 3:00 is the one that raises the three-minute dialog.
    classRoom->countdownDriver().applyDueTicks();
    EXPECT_EQ(label->text(), QStringLiteral("00:03:00"));
    classRoom->view()->grab().save(QStringLiteral(VANTIKO_BINARY_DIR "/lessonflow-countdown.png"));
    ASSERT_TRUE(waitForDialog());
    EXPECT_EQ(dialogTexts(), QStringList{"提示|距离教室关闭还有3分钟|知道了"});
    endDialog(1);

    ASSERT_TRUE(waitUntil([&] { return m_engine.isJoined(); }));
    teacherSends(ChannelCommands::envelope(ChannelCommands::kDelay, QStringLiteral(R"({"delayTime":"5"})")));
    // 179 seconds remain after 3:00 was shown; the 5-minute delay adds 300, giving 479, shown as
    // 00:07:59.
    EXPECT_TRUE(waitUntil([&] { return label->text() == QStringLiteral("00:07:59"); })) << label->text().toStdString();
    EXPECT_EQ(classRoom->courseModel().courseTotalTime(), 3600 + 300);
    // A delay whose seconds do not fit is ignored.
    teacherSends(ChannelCommands::envelope(ChannelCommands::kDelay,
                                           QStringLiteral(R"({"delayTime":"9223372036854775807"})")));
    // This value times 60 does not fit in qint64, so the delay is rejected and the label must not
    // change.
    QTest::qWait(150);
    EXPECT_EQ(label->text(), QStringLiteral("00:07:59"));

    classRoom->closeClassRoom();
    // Closing must stop the countdown driver.
    EXPECT_FALSE(classRoom->countdownDriver().isActive());
}

TEST_F(EndOfLessonTest, AClassroomOpenedAfterTheEndShowsZero)
{
    m_course.value.courseDate = QStringLiteral("2026-12-14");
    m_course.value.startTime = QStringLiteral("18:00");
    m_course.value.endTime = QStringLiteral("19:00");
    // 65 seconds after the end, so the first tick is the last one.
    m_info.sysTime = (m_course.endTimeStamp() + 65) * 1000;
    KQLivingClassRoom *classRoom = makeClassRoom();
    classRoom->view()->resize(1440, 900);
    ASSERT_TRUE(waitUntil([&] { return !classRoom->countdownDriver().isActive(); }));
    // The label reads zero rather than the negative remainder, and the classroom stays open.
    EXPECT_EQ(classRoom->avaiableTimeL()->text(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(classRoom->hasLeftClassRoom());
}
