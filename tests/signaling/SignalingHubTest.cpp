#include "TestSupport.h"
#include "kits/signaling/rules/SignalingHub.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <gtest/gtest.h>

using namespace SignalingProtocol;

namespace {

const QString kChannel = QStringLiteral("sig-1");
const QString kStudent = QStringLiteral("200001");
const QString kTeacher = QStringLiteral("100001");

// One connection of a test client: what the hub sent it, and whether it was closed.
struct RecordingPeer : SignalingHub::Peer
{
    void deliver(const QByteArray &frame) override { frames.append(QJsonDocument::fromJson(frame).object()); }
    void close() override { closed = true; }

    // The channel message texts received, in order.
    QStringList messages() const
    {
        QStringList texts;
        for (const QJsonObject &frame : framesOf("chan"))
            texts.append(frame.value("msg").toString());
        return texts;
    }
    QList<QJsonObject> framesOf(const QString &op) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &frame : frames)
            if (frame.value("op") == op)
                found.append(frame);
        return found;
    }

    QList<QJsonObject> frames;
    bool closed = false;
};

// A hub with accounts that are logged in and joined by raw frames.
class SignalingHubTest : public testing::Test
{
protected:
    explicit SignalingHubTest(int graceMs = kSessionGraceMs, int unackedFramesPatienceMs = kUnackedFramesPatienceMs)
        : m_hub({[](const SignalingHub::LoginRequest &) { return true; },
                 [](const QString &, const QString &) { return true; }, graceMs, unackedFramesPatienceMs})
    {
    }

    void receive(SignalingHub::ConnectionId id, const QJsonObject &frame)
    {
        m_hub.receiveText(id, QJsonDocument(frame).toJson(QJsonDocument::Compact));
    }
    // A new connection logged in as the account (resuming the session when
    // given) and, unless resuming, joined to kChannel.
    SignalingHub::ConnectionId connect(RecordingPeer &peer, const QString &account, const QString &session = {},
                                       qint64 ack = 0)
    {
        const SignalingHub::ConnectionId id = m_hub.connect(&peer);
        QJsonObject login{{"op", "login"}, {"appId", "app"}, {"account", account}, {"uid", account.toDouble()}, {"token", "t"}};
        if (!session.isEmpty()) {
            login.insert("session", session);
            login.insert("ack", ack);
        }
        receive(id, login);
        if (session.isEmpty())
            receive(id, {{"op", "join"}, {"channel", kChannel}, {"n", 1}});
        return id;
    }
    static QString sessionOf(const RecordingPeer &peer) { return peer.framesOf("login_ok").last().value("session").toString(); }

    SignalingHub m_hub;
};

TEST_F(SignalingHubTest, AResumedSessionGetsWhatItMissedOnceAndInOrder)
{
    RecordingPeer teacher;
    RecordingPeer student;
    const auto teacherId = connect(teacher, kTeacher);
    const auto studentId = connect(student, kStudent);
    receive(teacherId, {{"op", "chan"}, {"channel", kChannel}, {"msg", "before"}, {"n", 2}});
    const qint64 seen = student.frames.last().value("n").toInteger(); // "before"
    m_hub.disconnect(studentId);

    // While the student is away it stays in the channel, and what it is sent waits.
    for (const char *text : {"a", "b", "c"})
        receive(teacherId, {{"op", "chan"}, {"channel", kChannel}, {"msg", text}, {"n", teacher.framesOf("send_ok").size() + 2}});
    EXPECT_EQ(m_hub.members(kChannel), (QStringList{kTeacher, kStudent}));
    EXPECT_TRUE(teacher.framesOf("user_left").isEmpty());
    EXPECT_EQ(teacher.framesOf("send_ok").size(), 4);

    RecordingPeer resumed;
    const auto resumedId = connect(resumed, kStudent, sessionOf(student), seen);
    ASSERT_EQ(resumed.frames.first().value("op").toString(), QStringLiteral("login_ok"));
    EXPECT_TRUE(resumed.frames.first().value("resumed").toBool());
    EXPECT_EQ(resumed.frames.first().value("ack").toInteger(), 1); // the join
    EXPECT_EQ(resumed.messages(), (QStringList{"a", "b", "c"}));
    qint64 expected = seen;
    for (const QJsonObject &frame : resumed.frames.mid(1))
        EXPECT_EQ(frame.value("n").toInteger(), ++expected);

    // A frame sent again that was handled already is dropped; the next one counts.
    receive(resumedId, {{"op", "chan"}, {"channel", kChannel}, {"msg", "again"}, {"n", 1}});
    receive(resumedId, {{"op", "chan"}, {"channel", kChannel}, {"msg", "new"}, {"n", 2}});
    EXPECT_EQ(teacher.messages(), (QStringList{"before", "a", "b", "c", "new"}));
    EXPECT_TRUE(teacher.framesOf("user_left").isEmpty() && teacher.framesOf("user_joined").size() == 1);

    // A missing frame closes the connection but keeps the session for a resume.
    receive(resumedId, {{"op", "chan"}, {"channel", kChannel}, {"msg", "after a gap"}, {"n", 9}});
    EXPECT_TRUE(resumed.closed);
    EXPECT_EQ(m_hub.connectionOf(kStudent), 0u);
    EXPECT_EQ(m_hub.members(kChannel), (QStringList{kTeacher, kStudent}));
    EXPECT_FALSE(teacher.messages().contains("after a gap"));
}

TEST_F(SignalingHubTest, AResumeTakesOverAConnectionTheServiceStillThinksAlive)
{
    RecordingPeer teacher;
    RecordingPeer student;
    connect(teacher, kTeacher);
    const auto studentId = connect(student, kStudent);
    RecordingPeer resumed;
    connect(resumed, kStudent, sessionOf(student), student.frames.last().value("n").toInteger());
    EXPECT_TRUE(student.closed);
    EXPECT_TRUE(student.framesOf("kicked").isEmpty());
    EXPECT_TRUE(resumed.framesOf("login_ok").value(0).value("resumed").toBool());
    // The old connection's end reported later changes nothing.
    m_hub.disconnect(studentId);
    EXPECT_NE(m_hub.connectionOf(kStudent), 0u);
    EXPECT_TRUE(teacher.framesOf("user_left").isEmpty());

    // A login without the session's name is a new session: the old one ends.
    RecordingPeer fresh;
    connect(fresh, kStudent, QStringLiteral("not-the-session"));
    EXPECT_FALSE(fresh.framesOf("login_ok").value(0).value("resumed").toBool());
    EXPECT_EQ(resumed.framesOf("kicked").size(), 1);
    EXPECT_EQ(teacher.framesOf("user_left").size(), 1);
}

// A hub whose patience with unacknowledged frames is short.
class BriefPatienceHubTest : public SignalingHubTest
{
protected:
    static constexpr int kPatienceMs = 200;
    BriefPatienceHubTest() : SignalingHubTest(kSessionGraceMs, kPatienceMs) {}
};

// A client can acknowledge frames only once the hub's loop has run and sent
// them: however long a burst keeps the hub busy, the patience counts from
// then, and a few older frames not yet acknowledged do not make the whole
// burst count as old. A client that then takes nothing ends its session at
// the bound.
TEST_F(BriefPatienceHubTest, TheFramesBoundCountsFromWhenTheFramesCouldLeave)
{
    RecordingPeer teacher;
    RecordingPeer student;
    const auto teacherId = connect(teacher, kTeacher);
    const auto studentId = connect(student, kStudent);
    // The teacher acknowledges everything; the student answers as told.
    qint64 n = 2;
    const auto chat = [&] {
        receive(teacherId, {{"op", "chan"}, {"channel", kChannel}, {"msg", "x"}, {"n", n++},
                            {"ack", teacher.frames.last().value("n")}});
    };
    // What the student got on joining has been out for longer than the patience.
    QCoreApplication::processEvents();
    QThread::msleep(2 * kPatienceMs);
    for (int i = 0; i < kMaxUnackedFrames; ++i)
        chat();
    QThread::msleep(2 * kPatienceMs); // a busy service, in the same pass
    for (int i = 0; i < 1000; ++i)
        chat();
    QCoreApplication::processEvents();
    EXPECT_FALSE(student.closed) << "ended for frames that could not have left";
    receive(studentId, {{"op", "ack"}, {"ack", student.frames.last().value("n")}});
    const auto framesAcked = student.frames.size();
    chat();
    EXPECT_FALSE(student.closed);
    EXPECT_EQ(student.messages().size(), kMaxUnackedFrames + 1001);

    for (int i = 0; i < kMaxUnackedFrames; ++i)
        chat();
    QCoreApplication::processEvents();
    QThread::msleep(2 * kPatienceMs);
    chat();
    ASSERT_TRUE(waitUntil([&] { return student.closed; }));
    EXPECT_LE(student.frames.size() - framesAcked, kMaxUnackedFrames + 2);
    EXPECT_EQ(m_hub.members(kChannel), QStringList{kTeacher});
    EXPECT_EQ(teacher.framesOf("user_left").size(), 1);
}

// The largest command a client reassembles goes out in hundreds of full
// pieces; a member slow to acknowledge them keeps its session.
TEST_F(SignalingHubTest, ABurstOfFullPiecesDoesNotEndASlowMembersSession)
{
    RecordingPeer teacher;
    RecordingPeer student;
    const auto teacherId = connect(teacher, kTeacher);
    connect(student, kStudent);
    const QString piece(16000, u'x');
    for (int i = 0; i < 800; ++i) { // about 12.5 MiB
        receive(teacherId, {{"op", "chan"}, {"channel", kChannel}, {"msg", piece}, {"n", i + 2},
                            {"ack", teacher.frames.last().value("n")}});
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(student.closed);
    EXPECT_EQ(student.messages().size(), 800);
    EXPECT_EQ(m_hub.members(kChannel).size(), 2);
}

// A hub whose patience with unacknowledged frames outlasts any burst below,
// however slowly a busy machine gets through it: the test is then about the
// frames bound, not about the machine's speed.
class PatientHubTest : public SignalingHubTest
{
protected:
    PatientHubTest() : SignalingHubTest(kSessionGraceMs, kSessionGraceMs) {}
};

// Pieces arrive faster than a member's acknowledgements come back, however
// many there are; a member whose connection is lost gets them all on resuming.
TEST_F(PatientHubTest, ABurstOfManySmallPiecesEndsNoMembersSession)
{
    constexpr int kPieces = kMaxUnackedFrames + 1000;
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "connection lost" : "connected");
        RecordingPeer teacher;
        RecordingPeer student;
        const auto teacherId = connect(teacher, kTeacher);
        const auto studentId = connect(student, kStudent);
        if (lost)
            m_hub.disconnect(studentId);
        for (int i = 0; i < kPieces; ++i) {
            receive(teacherId, {{"op", "chan"}, {"channel", kChannel}, {"msg", QString::number(i)}, {"n", i + 2},
                                {"ack", teacher.frames.last().value("n")}});
        }
        QCoreApplication::processEvents();
        RecordingPeer resumed;
        if (lost)
            connect(resumed, kStudent, sessionOf(student), student.frames.last().value("n").toInteger());
        const QStringList got = (lost ? resumed : student).messages();
        ASSERT_EQ(got.size(), kPieces);
        EXPECT_EQ(got.last(), QString::number(kPieces - 1));
        EXPECT_FALSE((lost ? resumed : student).closed);
        EXPECT_EQ(m_hub.members(kChannel).size(), 2);
        receive(teacherId, {{"op", "logout"}, {"n", kPieces + 2}});
        m_hub.disconnect(teacherId);
    }
}

class ShortGraceHubTest : public SignalingHubTest
{
protected:
    ShortGraceHubTest() : SignalingHubTest(50) {}
};

TEST_F(ShortGraceHubTest, AMemberThatDoesNotComeBackInTimeIsReportedLeft)
{
    RecordingPeer teacher;
    RecordingPeer student;
    connect(teacher, kTeacher);
    const auto studentId = connect(student, kStudent);
    m_hub.disconnect(studentId);
    ASSERT_TRUE(waitUntil([&] { return !teacher.framesOf("user_left").isEmpty(); }));
    EXPECT_EQ(m_hub.members(kChannel), QStringList{kTeacher});

    RecordingPeer late;
    connect(late, kStudent, sessionOf(student), 0);
    EXPECT_FALSE(late.framesOf("login_ok").value(0).value("resumed").toBool());
}

} // namespace
