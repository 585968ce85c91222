#include "SignalingServiceFixture.h"
#include "SilentTcpForwarder.h"
#include "classroom/ChannelChunkPlanner.h"
#include "classroom/ChannelChunkReassembler.h"
#include "kits/signaling/rules/SignalingProtocol.h"

#include <QJsonDocument>
#include <QElapsedTimer>
#include <QTest>

#include <csignal>

namespace {

using SilenceMode = SilentTcpForwarder::SilenceMode;

// How the path goes silent: the relay holds or drops the bytes, or the
// service's process is stopped (its kernel still takes connections and bytes).
enum class Outage { RelayHolds, RelayDrops, ServiceStopped };

constexpr int kCount = 5;

QString boardCommand(int index)
{
    const QJsonObject param{{"drawMode", "01"}, {"points", QStringLiteral("%1,%1,1|").arg(index)}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"methodtype", "01"},
                                                       {"methodparam", QString::fromUtf8(QJsonDocument(param).toJson(QJsonDocument::Compact))},
                                                       {"scaling", ""}})
                                 .toJson(QJsonDocument::Compact));
}

// Texts as a failure shows them: long commands by their length.
QStringList labels(const QStringList &texts)
{
    QStringList shown;
    for (const QString &text : texts)
        shown.append(text.size() < 200 ? text : QStringLiteral("<%1 units starting %2>").arg(text.size()).arg(text.left(40)));
    return shown;
}

// A command too long for one message: it goes in pieces.
QString longCommand(QChar fill)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"methodtype", "12"}, {"methodparam", QString(12000, fill)}, {"scaling", ""}})
                                 .toJson(QJsonDocument::Compact));
}

// The student's signaling goes through a relay that can go silent, the
// scripted teacher is in the lesson.
class SignalingThroughRelayTest : public SignalingServiceTest
{
protected:
    void SetUp() override
    {
        SignalingServiceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_relay.listen(quint16(m_signalingUrl.port())));
        m_signalingUrl.setPort(m_relay.port());
        ASSERT_TRUE(control(QStringLiteral("teacher/join?course=") + kCourse).value("joined").toBool());
    }

    void teacherSends()
    {
        for (int i = 1; i <= kCount; ++i)
            ASSERT_TRUE(control(QStringLiteral("teacher/channel"), boardCommand(i).toUtf8()).value("sent").toBool());
        ASSERT_TRUE(control(QStringLiteral("teacher/channel?chunk=4000"), longCommand(u't').toUtf8()).value("sent").toBool());
        control(QStringLiteral("teacher/leave?as=cc"));
    }
    static void studentSends(AgoraAPI &student, const QString &channel)
    {
        for (int i = 1; i <= kCount; ++i)
            student.messageChannelSend(channel, QStringLiteral("stroke %1").arg(i), QStringLiteral("stroke%1").arg(i));
        for (const QString &piece : ChannelChunkPlanner::plan(longCommand(u's'), 1))
            student.messageChannelSend(channel, piece, QStringLiteral("piece"));
    }

    // The path goes silent for at least minSilenceMs and until the student's
    // client has found it dead, so that what was sent during it reaches the
    // other side only through the resume. The teacher sends kCount board
    // commands and a long command in pieces, the course consultant (when
    // asked in) leaves, and the student sends kCount strokes and a long
    // command in pieces. Through the relay both send as the silence starts:
    // their bytes die with the connection. A stopped service takes the
    // teacher's part just before the stop, and the student sends once its
    // client has given the connection up (before, the frames would wait in
    // the kernel's buffer and arrive without any resume).
    void exchangeDuringSilence(AgoraAPI &student, SignalingRecorder &events, Outage outage, int minSilenceMs)
    {
        events.clear();
        QElapsedTimer silence;
        silence.start();
        if (outage == Outage::ServiceStopped) {
            teacherSends();
            ::kill(m_service->processId(), SIGSTOP);
        } else {
            m_relay.goSilent(outage == Outage::RelayHolds ? SilenceMode::Hold : SilenceMode::Drop);
            teacherSends();
            studentSends(student, channel());
        }
        const bool lost = events.waitFor(QStringLiteral("reconnecting"), 30000);
        if (outage == Outage::ServiceStopped)
            studentSends(student, channel());
        QTest::qWait(int(qMax<qint64>(0, minSilenceMs - silence.elapsed()))); // the silence is what is tested
        if (outage == Outage::ServiceStopped)
            ::kill(m_service->processId(), SIGCONT);
        else
            m_relay.resume();
        ASSERT_TRUE(lost) << "the client never found the path dead";
    }

    // The student's texts as the teacher got them, in order (pieces joined).
    QStringList teacherGot()
    {
        QStringList texts;
        for (const QJsonValue &entry : control(QStringLiteral("teacher/received")).value("commands").toArray())
            if (entry.toObject().value("from") == kStudent)
                texts.append(entry.toObject().value("command").toString());
        return texts;
    }
    // The teacher's texts as the student got them, in order (pieces joined).
    QStringList studentGot(const SignalingRecorder &events) const
    {
        const QString prefix = QStringLiteral("channel:%1:%2:").arg(channel(), kTeacher);
        ChannelChunkReassembler reassembler;
        QStringList texts;
        for (const QString &event : events.events().filter(prefix)) {
            const QString text = event.mid(prefix.size());
            const QJsonObject command = QJsonDocument::fromJson(text.toUtf8()).object();
            if (command.value("methodtype") != QStringLiteral("28"))
                texts.append(text);
            else if (const auto whole = reassembler.mergeCmdMSG(command.value("methodparam").toString(), kTeacher))
                texts.append(*whole);
        }
        return texts;
    }

    void expectEverythingOnceInOrder(const SignalingRecorder &events, const QStringList &laterFromStudent = {})
    {
        QStringList strokes;
        QStringList boards;
        for (int i = 1; i <= kCount; ++i) {
            strokes.append(QStringLiteral("stroke %1").arg(i));
            boards.append(boardCommand(i));
        }
        const QStringList fromStudent = strokes + QStringList{longCommand(u's')} + laterFromStudent;
        const QStringList fromTeacher = boards + QStringList{longCommand(u't')};
        EXPECT_TRUE(waitUntil([&] { return teacherGot().size() >= fromStudent.size(); }, 30000));
        EXPECT_TRUE(waitUntil([&] { return studentGot(events).size() >= fromTeacher.size(); }, 30000));
        waitUntil([] { return false; }, 500); // anything sent twice would show now
        EXPECT_EQ(labels(teacherGot()), labels(fromStudent));
        EXPECT_EQ(labels(studentGot(events)), labels(fromTeacher));
        for (int i = 1; i <= kCount; ++i)
            EXPECT_EQ(events.count(QStringLiteral("sendOk:stroke%1").arg(i)), 1) << i;
        EXPECT_TRUE(events.events().filter(QStringLiteral("sendError")).isEmpty()) << events.events().join(u' ').toStdString();
        // The student's client and the scripted teacher acknowledge all they got.
        EXPECT_TRUE(waitUntil([&] {
            for (const QJsonValue &account : control(QStringLiteral("signaling/state")).value("accounts").toArray())
                if (account.toObject().value("unacked").toInt() != 0)
                    return false;
            return true;
        }));
    }

    SilentTcpForwarder m_relay;
};

TEST_F(SignalingThroughRelayTest, WhatBothSidesSentDuringANineSecondSilenceArrivesOnceInOrder)
{
    m_timings = {SignalingProtocol::kPingIntervalMs, SignalingProtocol::kDeadPeerMs};
    std::unique_ptr<SignalingRecorder> events;
    auto student = joinedStudent(&events);
    // A stalled path, held until the client has given it up (within ten
    // seconds): what stalled in it is gone with the connection.
    exchangeDuringSilence(*student, *events, Outage::RelayHolds, 9000);
    expectEverythingOnceInOrder(*events);
    EXPECT_EQ(events->count(QStringLiteral("logout:102")), 0);
}

TEST_F(SignalingThroughRelayTest, ALostConnectionResumesWithWhatEachSideMissed)
{
    ASSERT_TRUE(control(QStringLiteral("teacher/join?as=cc&course=") + kCourse).value("joined").toBool());
    std::unique_ptr<SignalingRecorder> events;
    auto student = joinedStudent(&events);
    const QString consultant = control(QStringLiteral("signaling/state")).value("channels").toObject().value(channel()).toArray().at(1).toString();
    // Whatever was written during the silence is lost on the way; the client
    // finds the path dead within a second and connects again.
    exchangeDuringSilence(*student, *events, Outage::RelayDrops, 2500);
    expectEverythingOnceInOrder(*events);
    EXPECT_EQ(events->count(QStringLiteral("userLeft:") + consultant), 1) << consultant.toStdString();
    // Resumed, not joined again (a loaded machine may find the new path dead
    // once more: resumed again).
    EXPECT_EQ(events->events().filter(QRegularExpression("^(loginSuccess|joined|userList)")), QStringList());
    EXPECT_GE(events->count(QStringLiteral("reconnected")), 1);
}

TEST_F(SignalingThroughRelayTest, NothingIsLostWhileTheServiceIsStoppedForNineSeconds)
{
    m_timings = {SignalingProtocol::kPingIntervalMs, SignalingProtocol::kDeadPeerMs};
    m_signalingUrl = m_service->signalingUrl(); // no relay
    std::unique_ptr<SignalingRecorder> events;
    auto student = joinedStudent(&events);
    exchangeDuringSilence(*student, *events, Outage::ServiceStopped, 9000);
    expectEverythingOnceInOrder(*events);
    // A line from the teacher shows at once after the stop.
    ASSERT_TRUE(control(QStringLiteral("teacher/channel"), "after the stop").value("sent").toBool());
    EXPECT_TRUE(events->waitFor(QStringLiteral("channel:%1:%2:after the stop").arg(channel(), kTeacher), 5000));
}

// Longer than the client's retries, shorter than the service keeps the
// session: the notice comes when the retries run out, and the next login
// resumes the session with everything either side sent meanwhile.
TEST_F(SignalingThroughRelayTest, AnOutageLongerThanTheRetriesButWithinTheGraceLosesNothingOnTheNextLogin)
{
    std::unique_ptr<SignalingRecorder> events;
    // Seconds of 200 ms: each login attempt has 2 s, the retries run out 6 s
    // after the loss is found, and the client keeps the session for 12 s.
    auto student = joinedStudent(&events, 200);
    events->clear();
    m_relay.goSilent(SilenceMode::Drop);
    teacherSends();
    studentSends(*student, channel());
    ASSERT_TRUE(events->waitFor(QStringLiteral("logout:102"), 30000));
    student->messageChannelSend(channel(), QStringLiteral("after the notice"), QStringLiteral("after"));
    m_relay.resume();
    student->login2(kAppId, kStudent, key(), kStudent.toUInt(), QString(), 30, 3);
    ASSERT_TRUE(events->waitFor(QStringLiteral("loginSuccess"), 30000));
    expectEverythingOnceInOrder(*events, {QStringLiteral("after the notice")});
    EXPECT_EQ(events->count(QStringLiteral("sendOk:after")), 1);
}

TEST_F(SignalingThroughRelayTest, ASilencePastTheGraceFailsEveryHeldSendInOrderAfterTheNotice)
{
    std::unique_ptr<SignalingRecorder> events;
    auto student = joinedStudent(&events, 200); // retries over 6 s, the session kept 12 s
    events->clear();
    m_relay.goSilent(SilenceMode::Drop);
    // Written to the dead connection, then held while reconnecting, then
    // after the notice.
    for (const char *id : {"a", "b"})
        student->messageChannelSend(channel(), QStringLiteral("lost"), QString::fromLatin1(id));
    student->setOnReconnecting([&] { student->messageChannelSend(channel(), QStringLiteral("lost"), QStringLiteral("c")); });
    ASSERT_TRUE(events->waitFor(QStringLiteral("logout:102"), 30000));
    student->messageChannelSend(channel(), QStringLiteral("lost"), QStringLiteral("d"));
    ASSERT_TRUE(events->waitFor(QStringLiteral("sendError:d:102"), 30000));
    // Those written to the dead connection may have arrived (309); the others
    // cannot have (102).
    const QStringList failed{QStringLiteral("logout:102"), QStringLiteral("sendError:a:309"),
                             QStringLiteral("sendError:b:309"), QStringLiteral("sendError:c:102"),
                             QStringLiteral("sendError:d:102")};
    EXPECT_EQ(events->events().filter(QRegularExpression("^(sendError|logout)")), failed);
}

} // namespace
