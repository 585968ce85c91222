/*
 * Tests the student's leave-request handshake over instant messages: "00" asks, "ok" or "no"
 * answers, and an agreement sends the stop-recording command and the end request. Without an
 * anchor, the leave button only asks to leave locally; with the teacher marked as anchor, the
 * request goes to the teacher, is rate-limited by a cooldown, and only the teacher's answer to a
 * pending request counts. Requests the teacher sends are answered with an id on agreement and
 * without one on refusal, while requests from other accounts are ignored. A final test covers
 * answering an apply-speak request.
 */
#include "LessonFlowFixture.h"
#include "ToastTexts.h"

#include "classroom/LeaveHandshake.h"
#include "classroom/toolbar/KoToolBarAreaView.h"

#include <QTest>

namespace {
// Dialog texts in the "title|info|buttons" form that dialogTexts builds.
const QString kLeaveDialog = QStringLiteral("提示|确定离开教室？|确定,取消");
const QString kAgreedDialog = QStringLiteral("提示|对方同意了你的下课请求|知道了");
const QString kRefusedDialog = QStringLiteral("提示|对方拒绝了你的下课请求|知道了");
const QString kRequestDialog = QStringLiteral("下课请求|对方请求下课|同意,拒绝");
} // namespace

class LeaveHandshakeTest : public LessonFlowFixture
{
protected:
    KQLivingClassRoom *openWithAnchor()
    {
        // Marking the teacher as anchor is what turns the leave button into a request sent to the
        // teacher.
        KQLivingClassRoom *classRoom = openJoinedClassRoom();
        teacher();
        m_room.markAnchorWithUid(kTeacher.toULongLong(), 0);
        return classRoom;
    }
    // The student asks and the teacher has the request.
    void ask(KQLivingClassRoom *classRoom)
    {
        classRoom->toolBarAreaViewApplyLeaveClass();
        // Returns only once the teacher's client has received the student's "00".
        ASSERT_TRUE(teacherEvents().waitFor(QStringLiteral("instant:%1:00").arg(kStudent)));
    }
};

TEST_F(LeaveHandshakeTest, WithoutAnAnchorTheButtonAsksToLeaveAndOnlyTheFirstButtonLeavesLocally)
{
    // Tags are the second button, the close button and the first button; only the first button
    // leaves.
    for (int tag : {2, 0, 1}) {
        KQLivingClassRoom *classRoom = openJoinedClassRoom();
        classRoom->toolBarAreaView()->applyLeaveBtn()->click();
        ASSERT_TRUE(waitForDialog());
        EXPECT_EQ(dialogTexts(), QStringList{kLeaveDialog});
        endDialog(tag);
        EXPECT_EQ(m_leaves, tag == 1 ? 1 : 0) << tag;
        EXPECT_TRUE(sentInstants().isEmpty());
        for (const ApiTestServer::SeenRequest &request : m_api.requests())
            EXPECT_NE(request.url.path(), QStringLiteral("/client/course/updateEndTime"));
        classRoom->closeClassRoom();
        // Each round builds a fresh classroom, so the leave count is reset with it.
        delete classRoom;
        m_leaves = 0;
    }
}

TEST_F(LeaveHandshakeTest, ASecondRequestWithinTheCooldownShowsTheToastAndOneAfterItGoesOut)
{
    KQLivingClassRoom *classRoom = makeClassRoom();
    // The cooldown is set before the view is created so that it governs the first request.
    classRoom->setLeaveCooldownMs(200);
    classRoom->view();
    ASSERT_TRUE(waitUntil([&] { return m_engine.isJoined(); }));
    teacher();
    m_room.markAnchorWithUid(kTeacher.toULongLong(), 0);

    ask(classRoom);
    classRoom->toolBarAreaViewApplyLeaveClass();
    EXPECT_EQ(toastTexts(classRoom->view()), QStringList{"请勿频繁申请下课，稍后再试"});
    // Only the first request went out; its trailing colon is an id field present but empty.
    EXPECT_EQ(sentInstants(), QStringList{kTeacher + ":00:"});

    ASSERT_TRUE(waitUntil([&] { return classRoom->leaveHandshake().canApplyLeave(); }));
    classRoom->toolBarAreaViewApplyLeaveClass();
    // After the cooldown a request goes out again without any dialog.
    EXPECT_TRUE(waitUntil([&] { return sentInstants().size() == 2; }));
    EXPECT_TRUE(openDialogs().isEmpty());
}

TEST_F(LeaveHandshakeTest, TheAskedAccountsAgreementEndsTheLessonHoweverItsNoticeEnds)
{
    // Both the button and the close button of the agreement notice end the lesson.
    for (int tag : {1, 0}) {
        KQLivingClassRoom *classRoom = openWithAnchor();
        ask(classRoom);
        instantFrom(kTeacher, QStringLiteral("ok"));
        ASSERT_TRUE(waitForDialog());
        EXPECT_EQ(dialogTexts(), QStringList{kAgreedDialog});
        endDialog(tag);
        ASSERT_TRUE(waitUntil([&] { return m_leaves == 1; })) << tag;
        // The command is recorded on the signaling thread, possibly after the
        // leave is reported.
        EXPECT_TRUE(waitUntil([&] { return sentCommands() == QStringList{"24:StopRecord_channel_message"}; }));
        EXPECT_EQ(m_api.lastRequest().url.path(), QStringLiteral("/client/course/updateEndTime"));
        delete classRoom;
        m_leaves = 0;
        // Clears the teacher's events and the recorded frames so the next round starts empty.
        m_teacherApi.reset();
        m_sent.clear();
    }
}

TEST_F(LeaveHandshakeTest, TheAskedAccountsRefusalIsShownAndEndsNothing)
{
    KQLivingClassRoom *classRoom = openWithAnchor();
    ask(classRoom);
    instantFrom(kTeacher, QStringLiteral("no"));
    ASSERT_TRUE(waitForDialog());
    EXPECT_EQ(dialogTexts(), QStringList{kRefusedDialog});
    endDialog(0);
    EXPECT_TRUE(sentCommands().isEmpty());
    EXPECT_FALSE(classRoom->hasLeftClassRoom());
}

// Answers that answer no pending request show nothing and end nothing.
TEST_F(LeaveHandshakeTest, AnswersFromOtherAccountsWithNothingPendingOrASecondTimeAreIgnored)
{
    // An answer counts only when it comes from the teacher while a request is pending: the "ok"
    // before asking, the answers from the other two accounts, and the "ok" after the refusal must
    // all be ignored.
    KQLivingClassRoom *classRoom = openWithAnchor();
    instantFrom(kTeacher, QStringLiteral("ok")); // nothing asked yet
    QTest::qWait(150);
    ask(classRoom);
    instantFrom(kConsultant, QStringLiteral("ok"));
    instantFrom(kStranger, QStringLiteral("no"));
    QTest::qWait(150);
    EXPECT_TRUE(openDialogs().isEmpty());

    instantFrom(kTeacher, QStringLiteral("no"));
    ASSERT_TRUE(waitForDialog());
    endDialog(1);
    instantFrom(kTeacher, QStringLiteral("ok")); // the request is answered already
    QTest::qWait(150);
    EXPECT_TRUE(openDialogs().isEmpty());
    EXPECT_TRUE(sentCommands().isEmpty());
    EXPECT_FALSE(classRoom->hasLeftClassRoom());
}

TEST_F(LeaveHandshakeTest, TheTeachersRequestIsAnsweredOkWithItsIdentifierOrNoWithNone)
{
    KQLivingClassRoom *classRoom = openWithAnchor();
    const QList<std::pair<int, QString>> cases{{1, kTeacher + ":ok:Agree_leave_classroom"},
                                               {2, kTeacher + ":no:<none>"},
                                               {0, kTeacher + ":no:<none>"}};
    QStringList expected;
    for (const auto &[tag, answer] : cases) {
        // Counted before sending, so the wait below proves both "00" messages were handled.
        const int before = instantsReceivedFrom(kTeacher);
        instantFrom(kTeacher, QStringLiteral("00"));
        ASSERT_TRUE(waitForDialog());
        instantFrom(kTeacher, QStringLiteral("00")); // absorbed while shown
        ASSERT_TRUE(waitUntil([&] { return instantsReceivedFrom(kTeacher) == before + 2; }));
        QTest::qWait(100);
        EXPECT_EQ(dialogTexts(), QStringList{kRequestDialog});
        endDialog(tag);
        expected.append(answer);
        // Tag 1 agrees with the Agree_leave_classroom id; the second button and the close button
        // both refuse without an id.
        EXPECT_TRUE(waitUntil([&] { return sentInstants() == expected; })) << tag;
        EXPECT_TRUE(openDialogs().isEmpty());
    }
    EXPECT_FALSE(classRoom->hasLeftClassRoom());
}

TEST_F(LeaveHandshakeTest, RequestsFromStrangersAndTheOwnAccountShowNothing)
{
    openWithAnchor();
    instantFrom(kStranger, QStringLiteral("00"));
    // An account whose id only starts with the student's must not count as the student.
    other(kStudent + QStringLiteral("0")); // a look-alike account
    instantFrom(kStudent + QStringLiteral("0"), QStringLiteral("00"));
    // The student's own account, from a second client.
    AgoraAPI &self = other(kStudent);
    self.messageInstantSend(kStudent, 0, QStringLiteral("00"), QString());
    QTest::qWait(200);
    EXPECT_TRUE(openDialogs().isEmpty());
    EXPECT_TRUE(sentInstants().isEmpty());
}

TEST_F(LeaveHandshakeTest, AnAgreementArrivingAfterTheCloseShowsNothingAndEndsNothing)
{
    KQLivingClassRoom *classRoom = openWithAnchor();
    ask(classRoom);
    classRoom->closeClassRoom();
    instantFrom(kTeacher, QStringLiteral("ok"));
    QTest::qWait(200);
    EXPECT_TRUE(openDialogs().isEmpty());
    EXPECT_TRUE(sentCommands().isEmpty());
    for (const ApiTestServer::SeenRequest &request : m_api.requests())
        EXPECT_NE(request.url.path(), QStringLiteral("/client/course/updateEndTime"));
    // The one leave counted is the close itself, not the late agreement.
    EXPECT_EQ(m_leaves, 1);
}

TEST_F(LeaveHandshakeTest, AnAgreedRequestToSpeakStopsTheOwnVideoAndAnswers19)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    // Tag 2 cancels and is answered with 20; tag 1 confirms and is answered with 19, both carrying
    // the same id.
    for (int tag : {2, 1}) {
        classRoom->receiveApplySpeakWithAccount(kConsultant);
        ASSERT_TRUE(waitForDialog());
        EXPECT_EQ(dialogTexts(), QStringList{"提示|有人请求主讲是否同意?|确认,取消"});
        endDialog(tag);
    }
    EXPECT_TRUE(waitUntil([&] { return sentCommands() == QStringList{"20:sssssssssss", "19:sssssssssss"}; }));
    EXPECT_EQ(classRoom->fetchSessionOfUid(0), nullptr);
    // After agreeing, the session for uid 0 is gone and the local video is switched off.
    EXPECT_EQ(m_engine.lastArguments("enableLocalVideo"), QVariantList{false});
}
