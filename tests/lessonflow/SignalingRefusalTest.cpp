#include "ClassRoomViews.h"
#include "LessonFlowFixture.h"

#include "classroom/topbar/KoClassRoomNaviView.h"

#include <QTest>

namespace {

const QString kRoomApi = QStringLiteral("/client/course/iosGetCourseRoom");
const QString kLostNotice = QStringLiteral("网络错误|无法连接网络，请检查网络|再试一次");
const QString kLeftNotice = QStringLiteral("提示|无法连接教室，请重新进入教室|知道了");

} // namespace

// In the lesson the service refuses the student's signaling key: it restarted
// with new keys, or the key expired.
class SignalingRefusalTest : public LessonFlowFixture
{
protected:
    SignalingRefusalTest() { m_course.courseUuid = QStringLiteral("course-1"); }

    // The student in the lesson with the teacher, then the key refused on the
    // next login: the connection is lost and resuming it is refused.
    KQLivingClassRoom *openThenRefuseTheKey()
    {
        KQLivingClassRoom *classRoom = openJoinedClassRoom();
        teacher();
        m_refusedToken = m_info.signalingKey;
        EXPECT_TRUE(m_server.drop(kStudent));
        EXPECT_TRUE(waitForDialog());
        EXPECT_EQ(dialogTexts(), QStringList{kLostNotice});
        return classRoom;
    }
    QStringList loginTokens() const
    {
        QStringList tokens;
        for (const QJsonObject &frame : m_sent.withOp(SignalingProtocol::Op::login))
            tokens.append(frame.value("token").toString());
        return tokens;
    }
};

struct RefusalCase
{
    const char *name;
    QByteArray roomReply;   // the room's answer when the notice's button asks for it again
    bool freshKeyAccepted;  // the service takes the key of that answer
    bool backInTheLesson;   // else the course list, with a notice
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class SignalingRefusalTable : public SignalingRefusalTest, public testing::WithParamInterface<RefusalCase>
{
};

// "再试一次" never logs in again with the key that was refused: it fetches the
// room's answer and logs in with its key, and when that cannot help the
// student is told and brought back to the course list.
TEST_P(SignalingRefusalTable, TheNoticesButtonLogsInWithAFreshKeyOrLeavesForTheCourseList)
{
    const RefusalCase &c = GetParam();
    m_api.setReplyFor(kRoomApi, c.roomReply);
    KQLivingClassRoom *classRoom = openThenRefuseTheKey();
    if (!c.freshKeyAccepted)
        m_acceptLogins = false;
    const qsizetype loginsBefore = loginTokens().size();
    endDialog(1);
    if (c.backInTheLesson) {
        ASSERT_TRUE(waitUntil([&] { return loginTokens().mid(loginsBefore).contains("fresh-key"); }, 20000));
        // The lesson works again: a line reaches the teacher.
        ClassRoomViews::sendChatLine(classRoom->videosAreaV(), QStringLiteral("回来了"));
        EXPECT_TRUE(waitUntil([&] {
            return !teacherEvents().events().filter(QStringLiteral("channel:%1:%2:").arg(kChannel, kStudent))
                        .filter(QStringLiteral("回来了")).isEmpty();
        }, 20000));
        EXPECT_TRUE(openDialogs().isEmpty());
        EXPECT_EQ(m_leaves, 0);
    } else {
        ASSERT_TRUE(waitUntil([&] { return m_leaves == 1; }, 20000));
        EXPECT_TRUE(waitUntil([&] { return dialogTexts() == QStringList{kLeftNotice}; }));
        EXPECT_LE(loginTokens().size() - loginsBefore, 1);
    }
    EXPECT_FALSE(loginTokens().mid(loginsBefore).contains(m_info.signalingKey));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SignalingRefusalTable,
    testing::Values(
        RefusalCase{"RestartedWithNewKeys", R"({"hasError":0,"data":{"signalingKey":"fresh-key"}})", true, true},
        RefusalCase{"FreshKeyRefusedToo", R"({"hasError":0,"data":{"signalingKey":"fresh-key"}})", false, false},
        RefusalCase{"SignInGone", R"({"hasError":1,"code":112,"message":""})", true, false},
        RefusalCase{"ServiceUnreachable", "not json", true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Escape or the title bar's close ends the notice without a login; the
// student stays in the classroom and the power button leaves it.
TEST_F(SignalingRefusalTest, ClosingTheNoticeLogsInNothingAndThePowerButtonLeaves)
{
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "title bar");
        KQLivingClassRoom *classRoom = openThenRefuseTheKey();
        m_refusedToken.clear(); // a login now would be seen going through
        const qsizetype loginsBefore = loginTokens().size();
        QWidget *notice = openDialogs().first()->view()->window();
        if (escape)
            QTest::keyClick(notice, Qt::Key_Escape);
        else
            notice->close();
        ASSERT_TRUE(waitUntil([] { return openDialogs().isEmpty(); }));
        QTest::qWait(1000); // a login would leave at once
        EXPECT_EQ(loginTokens().size(), loginsBefore);
        EXPECT_FALSE(classRoom->hasLeftClassRoom());
        classRoom->classRoomNaviView()->leaveButton()->click();
        EXPECT_EQ(m_leaves, 1);
        delete classRoom;
        m_leaves = 0;
        m_teacherApi.reset();
        m_sent.clear();
    }
}
