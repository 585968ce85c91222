#include "SignalingServiceFixture.h"

#include <QJsonDocument>
#include <QWebSocket>

namespace {

// A client of the wire itself, able to send frames no client kit would build.
// It numbers its frames after the login and acknowledges every numbered frame
// at once.
class RawSignalingClient
{
public:
    explicit RawSignalingClient(const QUrl &url)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            m_frames.append(frame);
            if (frame.value("n").isDouble()) {
                m_received = frame.value("n").toInteger();
                m_socket.sendTextMessage(QStringLiteral(R"({"op":"ack","ack":%1})").arg(m_received));
            }
        });
        m_socket.open(url);
    }

    bool login(const QString &account, const QString &token)
    {
        if (!waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }))
            return false;
        sendFrame(QJsonDocument(QJsonObject{{"op", "login"}, {"appId", kAppId}, {"account", account},
                                            {"uid", account.toDouble()}, {"token", token}, {"device", ""}})
                      .toJson(QJsonDocument::Compact));
        m_loggedIn = waitUntil([&] { return !framesOf("login_ok").isEmpty(); });
        return m_loggedIn;
    }
    // Sends the request with its seq (and, once logged in, n and ack)
    // spliced in front of its other members, which are sent as they are.
    void send(int seq, const QByteArray &members)
    {
        QByteArray frame = "{\"seq\":" + QByteArray::number(seq);
        if (m_loggedIn)
            frame += ",\"n\":" + QByteArray::number(m_nextNumber++) + ",\"ack\":" + QByteArray::number(m_received);
        sendFrame(frame + "," + members + "}");
    }
    // The answer to the request of that seq, or an empty object.
    QJsonObject answerTo(int seq)
    {
        waitUntil([&] { return !answerOf(seq).isEmpty(); });
        return answerOf(seq);
    }
    QList<QJsonObject> framesOf(const QString &op) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &frame : m_frames)
            if (frame.value("op") == op)
                found.append(frame);
        return found;
    }

private:
    void sendFrame(const QByteArray &frame) { m_socket.sendTextMessage(QString::fromUtf8(frame)); }
    QJsonObject answerOf(int seq) const
    {
        for (const QJsonObject &frame : m_frames)
            if (frame.value("seq").toInt() == seq)
                return frame;
        return {};
    }

    QWebSocket m_socket;
    QList<QJsonObject> m_frames;
    bool m_loggedIn = false;
    qint64 m_nextNumber = 1;
    qint64 m_received = 0;
};

class SignalingBoundsTest : public SignalingServiceTest
{
protected:
    // The other student, signed in and logged in to signaling with the key of
    // its own lesson's room.
    std::unique_ptr<AgoraAPI> otherStudent(std::unique_ptr<SignalingRecorder> *recorder)
    {
        const QString token = m_service->login(QStringLiteral("13800000002"));
        const QString otherKey = m_service
                                     ->postJson(QStringLiteral("client/course/iosGetCourseRoom"),
                                                {{"courseUuid", "course-2001"}}, token)
                                     .json()
                                     .value("data")
                                     .toObject()
                                     .value("signalingKey")
                                     .toString();
        auto api = makeClient();
        *recorder = std::make_unique<SignalingRecorder>(*api);
        api->login2(kAppId, kOtherStudent, otherKey, kOtherStudent.toUInt(), QString(), 30, 3);
        EXPECT_TRUE((*recorder)->waitFor(QStringLiteral("loginSuccess")));
        return api;
    }

    static QByteArray controlCharacters(int count) { return QByteArray(count, '\x01'); }

    const QString kOtherStudent = QStringLiteral("200002");
};

// Qt reads control characters left unescaped in a text, so a crafted frame of
// some 16 KB carries a message that needs six times that once forwarded, above
// what any client takes. The sender is refused instead, and the members it
// was meant for go on receiving.
TEST_F(SignalingBoundsTest, AMessageWhoseForwardedFrameWouldPassTheBoundIsRefusedToItsSender)
{
    ASSERT_TRUE(control(QStringLiteral("teacher/join?course=") + kCourse).value("joined").toBool());
    std::unique_ptr<SignalingRecorder> other;
    auto otherApi = otherStudent(&other);
    RawSignalingClient sender(m_signalingUrl);
    ASSERT_TRUE(sender.login(kStudent, key()));
    sender.send(1, "\"op\":\"join\",\"channel\":\"" + channel().toUtf8() + "\"");
    ASSERT_EQ(sender.answerTo(1).value("op"), "join_ok");

    const QByteArray toChannel = "\"op\":\"chan\",\"channel\":\"" + channel().toUtf8() + "\",\"msg\":";
    const QByteArray toOther = "\"op\":\"inst\",\"to\":\"" + kOtherStudent.toUtf8() + "\",\"msg\":";
    const QString fitting = QString::fromLatin1(controlCharacters(10000));
    struct Case
    {
        const char *name;
        QByteArray request;
        int refusedWith; // 0: delivered
        std::function<bool()> delivered;
    };
    const Case cases[] = {
        {"channel, 16,000 control characters", toChannel + "\"" + controlCharacters(16000) + "\"", 302, {}},
        {"instant, 16,000 control characters", toOther + "\"" + controlCharacters(16000) + "\"", 302, {}},
        {"instant, 10,000 control characters", toOther + "\"" + controlCharacters(10000) + "\"", 0,
         [&] { return other->waitFor(QStringLiteral("instant:%1:%2").arg(kStudent, fitting)); }},
    };
    int seq = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sender.send(++seq, c.request);
        const QJsonObject answer = sender.answerTo(seq);
        if (c.refusedWith) {
            EXPECT_EQ(answer.value("op"), "send_fail");
            EXPECT_EQ(answer.value("code").toInt(), c.refusedWith);
        } else {
            EXPECT_EQ(answer.value("op"), "send_ok");
            EXPECT_TRUE(c.delivered());
        }
    }

    // Later lines reach both members, which never lost their connection.
    sender.send(++seq, toChannel + "\"after\"");
    sender.send(++seq, toOther + "\"after\"");
    EXPECT_TRUE(teacherGot(QStringLiteral("chan"), QStringLiteral("after")));
    EXPECT_TRUE(other->waitFor(QStringLiteral("instant:%1:after").arg(kStudent)));
    EXPECT_EQ(other->count(QStringLiteral("reconnecting")), 0);
    for (const QJsonObject &frame : received(QStringLiteral("chan")))
        EXPECT_LT(frame.value("msg").toString().size(), 16000);
}

// The scripted teacher refuses a line that would not fit in a frame, as a
// client does, and goes on teaching.
TEST_F(SignalingBoundsTest, TheTeachersLineOfControlCharactersIsRefusedAndLaterLinesArrive)
{
    ASSERT_TRUE(control(QStringLiteral("teacher/join?course=") + kCourse).value("joined").toBool());
    std::unique_ptr<SignalingRecorder> events;
    auto student = joinedStudent(&events);

    const QJsonObject refused = control(QStringLiteral("teacher/channel"), controlCharacters(16000));
    EXPECT_FALSE(refused.value("sent").toBool());
    EXPECT_EQ(refused.value("code").toInt(), 302);
    EXPECT_TRUE(control(QStringLiteral("teacher/channel"), "later").value("sent").toBool());
    EXPECT_TRUE(events->waitFor(QStringLiteral("channel:%1:%2:later").arg(channel(), kTeacher)));
    EXPECT_EQ(events->count(QStringLiteral("reconnecting")), 0);
}

// A command cut into more pieces than the service keeps unacknowledged for a
// client reaches the student whole; the student stays in the lesson.
TEST_F(SignalingBoundsTest, ABurstOfMorePiecesThanTheFramesBoundReachesTheStudentWhole)
{
    ASSERT_TRUE(control(QStringLiteral("teacher/join?course=") + kCourse).value("joined").toBool());
    // Production liveness: the service is busy with the burst for a while
    // (under a sanitizer, longer than a production client waits for a silent
    // service).
    m_timings = {3000, 10000 * kSanitizerSlowdown};
    std::unique_ptr<SignalingRecorder> events;
    auto student = joinedStudent(&events);
    const int before = int(events->events().filter(QStringLiteral("channel:")).size());

    constexpr int kPieces = 6000; // of two characters
    QByteArray command;
    for (int i = 0; i < 2 * kPieces; ++i)
        command += char('a' + i % 26);
    const QJsonObject sent = control(QStringLiteral("teacher/channel?chunk=2"), command);
    EXPECT_TRUE(sent.value("sent").toBool());

    ASSERT_TRUE(waitUntil([&] {
        return events->events().filter(QStringLiteral("channel:")).size() >= before + kPieces;
    }, 30000));
    const QStringList pieces = events->events().filter(QStringLiteral("channel:")).mid(before);
    EXPECT_EQ(pieces.size(), kPieces);
    QString joined;
    for (const QString &piece : pieces) {
        const QJsonObject envelope = QJsonDocument::fromJson(piece.section(u':', 3).toUtf8()).object();
        joined += QJsonDocument::fromJson(envelope.value("methodparam").toString().toUtf8()).object().value("data").toString();
    }
    EXPECT_EQ(joined, QString::fromLatin1(command));
    EXPECT_EQ(events->count(QStringLiteral("userLeft:") + kStudent), 0);
    const QJsonArray members = control(QStringLiteral("signaling/state")).value("channels").toObject().value(channel()).toArray();
    EXPECT_TRUE(members.contains(kStudent));
}

} // namespace
