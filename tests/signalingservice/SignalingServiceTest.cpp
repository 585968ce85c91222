/*
 * Runs the student's signaling client and raw WebSockets against a locally started service, and
 * drives a scripted teacher through the service's __control HTTP endpoints. Each fixture test gets
 * a fresh service from SetUp, joins the student to the lesson's channel, then checks one of these:
 * refused logins and joins, messages and presence both ways, resumption after a dropped
 * connection, logout when the service dies or freezes, or survival of malformed and oversized
 * frames. LogCapture collects the process's log lines so a test can prove the room key never
 * reaches them. The last test starts its own service with a separate signaling port.
 */
#include "SignalingServiceFixture.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Every log line of the test process.
class LogCapture
{
public:
    // A QtMessageHandler is a plain function pointer, so the lambda captures nothing and reaches
    // m_lines through the static s_lines; a second LogCapture would point s_lines at its own list.
    LogCapture()
    {
        s_lines = &m_lines;
        // Turns on info messages of the vantiko.signaling category so lines such as "logged in as"
        // reach the handler; the destructor clears the rules again.
        QLoggingCategory::setFilterRules(QStringLiteral("vantiko.signaling.info=true"));
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            QMutexLocker lock(&s_mutex);
            s_lines->append(text);
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Copies under the same mutex the handler takes, because the handler may run on another thread
    // while the test reads.
    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return m_lines;
    }

private:
    static inline QMutex s_mutex;
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(SignalingServiceTest, TheRoomsKeyLogsInAndAnyOtherIsRefused)
{
    // A plain HTTP GET to the WebSocket path must be answered 426, not served.
    EXPECT_EQ(m_service->get(QStringLiteral("signaling")).status, 426);

    std::unique_ptr<SignalingRecorder> events;
    auto student = joinedStudent(&events);

    // Each entry changes exactly one of token, account or application ID from the student's valid
    // login, and each must fail with code 202.
    const struct
    {
        const char *name;
        QString appId;
        QString account;
        QString token;
    } refused[] = {
        {"another token", kAppId, kStudent, key() + QStringLiteral("x")},
        {"the student's key for the teacher", kAppId, kTeacher, key()},
        {"another application", QStringLiteral("other"), kStudent, key()},
    };
    for (const auto &entry : refused) {
        // A fresh client per entry, with the fixture's ping timings and the default retry budget.
        auto api = std::make_unique<AgoraAPI>(
            entry.appId, WebSocketSignalingTransport::factory(m_service->signalingUrl(), {100, 1000}));
        api->login2(entry.appId, entry.account, entry.token, entry.account.toUInt(), QString(), 30, 3);
        SignalingRecorder refusedEvents(*api);
        EXPECT_TRUE(refusedEvents.waitFor(QStringLiteral("loginFailed:202"))) << entry.name;
    }

    // Only the channel of one of the account's lessons.
    student->channelJoin(QStringLiteral("sig-course-2001"));
    EXPECT_TRUE(events->waitFor(QStringLiteral("joinFailed:sig-course-2001:305")));
    // A refused join must not end the session: no logout with code 103 appears.
    EXPECT_EQ(events->count(QStringLiteral("logout:103")), 0);
}

TEST_F(SignalingServiceTest, MessagesAndPresenceGoBothWaysWithTheScriptedTeacher)
{
    const LogCapture log;
    // The scripted teacher joins before the student, so the student's user list holds both
    // accounts.
    const QJsonObject teacher = control(QStringLiteral("teacher/join?course=") + kCourse);
    ASSERT_TRUE(teacher.value("joined").toBool());
    EXPECT_EQ(teacher.value("account").toString(), kTeacher);

    std::unique_ptr<SignalingRecorder> events;
    auto student = joinedStudent(&events);
    // The list arrives teacher first, and the service's own state lists the channel's members in
    // the same order.
    ASSERT_TRUE(events->waitFor(QStringLiteral("userList:%1,%2").arg(kTeacher, kStudent)));
    EXPECT_EQ(control(QStringLiteral("signaling/state")).value("channels").toObject().value(channel()).toArray(),
              QJsonArray({kTeacher, kStudent}));

    // A raw command as the teacher's app would send it; the next line checks that text that is not
    // JSON is relayed unchanged too.
    const QByteArray command = R"({"methodparam":"{\"role\":0,\"time\":1,\"uid\":100001}","methodtype":"23","scaling":""})";
    EXPECT_TRUE(control(QStringLiteral("teacher/channel"), command).value("sent").toBool());
    EXPECT_TRUE(control(QStringLiteral("teacher/channel"), "not json").value("sent").toBool());
    EXPECT_TRUE(control(QStringLiteral("teacher/instant?to=") + kStudent, "00").value("sent").toBool());
    // The instant message is sent last, so once it has arrived the two channel messages sent
    // before it can be counted, each exactly once.
    ASSERT_TRUE(events->waitFor(QStringLiteral("instant:100001:00")));
    EXPECT_EQ(events->count(QStringLiteral("channel:%1:%2:%3").arg(channel(), kTeacher, QString::fromUtf8(command))), 1);
    EXPECT_EQ(events->count(QStringLiteral("channel:%1:%2:not json").arg(channel(), kTeacher)), 1);

    // Non-ASCII text checks that UTF-8 passes through both ways.
    student->messageChannelSend(channel(), QStringLiteral("板书"), QStringLiteral("self_channel_message"));
    student->messageInstantSend(kTeacher, 0, QStringLiteral("ok"), QStringLiteral("Agree_leave_classroom"));
    EXPECT_TRUE(teacherGot(QStringLiteral("chan"), QStringLiteral("板书")));
    EXPECT_TRUE(teacherGot(QStringLiteral("inst"), QStringLiteral("ok")));
    // An instant message to an account that is not logged in.
    student->messageInstantSend(QStringLiteral("300001"), 0, QStringLiteral("00"), QString());
    // The empty tag given above leaves the middle field of the event empty; the teacher's send to
    // the same absent account is refused with the same code 306.
    EXPECT_TRUE(events->waitFor(QStringLiteral("sendError::306")));
    EXPECT_EQ(control(QStringLiteral("teacher/instant?to=300001"), "00").value("code").toInt(), 306);

    control(QStringLiteral("teacher/leave"));
    ASSERT_TRUE(events->waitFor(QStringLiteral("userLeft:") + kTeacher));
    // With as=cc the scripted side rejoins as account 300001, which the student sees join; that
    // account later receives the student's user_left.
    control(QStringLiteral("teacher/join?course=") + kCourse + QStringLiteral("&as=cc"));
    ASSERT_TRUE(events->waitFor(QStringLiteral("userJoined:300001")));

    student->channelLeave(channel());
    student->logout();
    ASSERT_TRUE(events->waitFor(QStringLiteral("logout:101")));
    // The student's channel leave or logout must reach 300001 as a user_left frame naming the
    // student.
    EXPECT_TRUE(waitUntil([&] {
        for (const QJsonObject &frame : received(QStringLiteral("user_left")))
            if (frame.value("account") == kStudent && frame.value("to") == QStringLiteral("300001"))
                return true;
        return false;
    }));
    // Every recorded callback ran on the client's own thread.
    EXPECT_EQ(events->threads(), QSet<QThread *>{student->clientThread()});
    // No log line may contain the room key, while the check below proves logging was captured at
    // all.
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(key())) << line.toStdString();
    EXPECT_FALSE(log.lines().filter(QStringLiteral("logged in as")).isEmpty());
}

TEST_F(SignalingServiceTest, ADroppedConnectionComesBackAndAMessageOfTheGapArrivesOnce)
{
    ASSERT_TRUE(control(QStringLiteral("teacher/join?course=") + kCourse).value("joined").toBool());
    std::unique_ptr<SignalingRecorder> events;
    auto student = joinedStudent(&events);
    // Sent while the connection is gone: held, then sent once resumed.
    student->setOnReconnecting([&] {
        student->messageChannelSend(channel(), QStringLiteral("in the gap"), QStringLiteral("gap"));
    });
    // Clears so the counts below see only what follows the drop.
    events->clear();

    EXPECT_TRUE(control(QStringLiteral("signaling/drop?account=") + kStudent).value("dropped").toBool());
    ASSERT_TRUE(events->waitFor(QStringLiteral("reconnected")));
    ASSERT_TRUE(teacherGot(QStringLiteral("chan"), QStringLiteral("in the gap")));
    ASSERT_TRUE(events->waitFor(QStringLiteral("sendOk:gap")));
    // Waits 300 ms with a condition that never holds, giving a late duplicate delivery or a fresh
    // login time to show up before counting.
    waitUntil([] { return false; }, 300);
    // The session is resumed: still in the channel, nothing joined again.
    EXPECT_EQ(events->events().value(0), QStringLiteral("reconnected"));
    EXPECT_EQ(events->count(QStringLiteral("loginSuccess")), 0);
    EXPECT_EQ(events->count(QStringLiteral("joined:") + channel()), 0);
    int arrived = 0;
    for (const QJsonObject &frame : received(QStringLiteral("chan")))
        arrived += frame.value("msg") == QStringLiteral("in the gap");
    EXPECT_EQ(arrived, 1);
}

TEST_F(SignalingServiceTest, WhenTheServiceIsGoneTheClientLogsOutWith102AndHeldSendsFailPastTheGrace)
{
    std::unique_ptr<SignalingRecorder> events;
    // retryTimeInS 30 times secondMs 100 gives the 3 s budget.
    auto student = joinedStudent(&events, 100); // retries over 3 s, the session kept 6 s
    student->setOnReconnecting([&] { student->messageChannelSend(channel(), QStringLiteral("lost"), QStringLiteral("held")); });
    events->clear();
    // Destroying the handle stops the service; the filter below checks that the logout with 102
    // comes before the held send fails with 102.
    m_service.reset();
    ASSERT_TRUE(events->waitFor(QStringLiteral("sendError:held:102"), 30000));
    EXPECT_EQ(events->events().filter(QRegularExpression("held|logout")),
              (QStringList{QStringLiteral("logout:102"), QStringLiteral("sendError:held:102")}));
}

TEST_F(SignalingServiceTest, AFrozenServiceIsFoundDeadByThePings)
{
    std::unique_ptr<SignalingRecorder> events;
    auto student = joinedStudent(&events, 100);
    // SIGSTOP freezes the service without closing its sockets, so only missed pings (every 100 ms,
    // dead after 1 s) can reveal it; 3 s leaves room.
    events->clear();
    ::kill(m_service->processId(), SIGSTOP);
    // The result is stored and the process continued before asserting, so a failed check never
    // leaves the service stopped for TearDown.
    const bool reconnecting = events->waitFor(QStringLiteral("reconnecting"), 3000);
    ::kill(m_service->processId(), SIGCONT);
    EXPECT_TRUE(reconnecting);
}

TEST_F(SignalingServiceTest, HugeAndGarbageFramesLeaveBothSidesServing)
{
    ASSERT_TRUE(control(QStringLiteral("teacher/join?course=") + kCourse).value("joined").toBool());
    std::unique_ptr<SignalingRecorder> events;
    auto student = joinedStudent(&events);

    // A raw socket bypasses the client so malformed frames reach the service.
    QWebSocket raw;
    QStringList answers;
    bool closed = false;
    QObject::connect(&raw, &QWebSocket::textMessageReceived, [&](const QString &text) { answers.append(text); });
    QObject::connect(&raw, &QWebSocket::disconnected, [&] { closed = true; });
    raw.open(m_service->signalingUrl());
    ASSERT_TRUE(waitUntil([&] { return raw.state() == QAbstractSocket::ConnectedState; }));
    raw.sendTextMessage(QStringLiteral("garbage"));
    raw.sendTextMessage(QStringLiteral(R"({"op":"login","account":7})"));
    raw.sendBinaryMessage(QByteArrayLiteral("\x00\x01"));
    raw.sendTextMessage(QStringLiteral(R"({"op":"chan","channel":"x","msg":"y"})"));
    // Each of the four frames gets one answer: three with code 304, one with 301, and the socket
    // stays open.
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(answers.filter(QStringLiteral("\"code\":304")).size(), 3);
    EXPECT_EQ(answers.filter(QStringLiteral("\"code\":301")).size(), 1);
    EXPECT_FALSE(closed);
    // A 1 MiB text frame makes the service close the raw socket.
    raw.sendTextMessage(QString(1024 * 1024, u'a'));
    EXPECT_TRUE(waitUntil([&] { return closed; }));

    // A teacher's text above the limit is refused by the service too.
    const QJsonObject tooLong = control(QStringLiteral("teacher/channel"), QByteArray(16385, 'a'));
    EXPECT_FALSE(tooLong.value("sent").toBool());
    // The oversized teacher text is refused with code 302 and not sent.
    EXPECT_EQ(tooLong.value("code").toInt(), 302);

    // The student's own connection must be untouched: its message arrives and it never went
    // reconnecting.
    student->messageChannelSend(channel(), QStringLiteral("still here"), QString());
    EXPECT_TRUE(teacherGot(QStringLiteral("chan"), QStringLiteral("still here")));
    EXPECT_EQ(events->count(QStringLiteral("reconnecting")), 0);
}

} // namespace

namespace {

TEST(SignalingServicePort, SignalingCanHaveAPortOfItsOwn)
{
    // Port 0 lets the system choose a free port for signaling; the check below proves it differs
    // from the HTTP port.
    DevServiceProcess service({QStringLiteral("--signaling-port"), QStringLiteral("0")});
    QString errorText;
    ASSERT_TRUE(service.start(&errorText)) << errorText.toStdString();
    ASSERT_NE(service.signalingUrl().port(), int(service.httpPort()));

    QWebSocket socket;
    QStringList answers;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString &text) { answers.append(text); });
    socket.open(service.signalingUrl());
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.sendTextMessage(
        QStringLiteral(R"({"op":"login","appId":"x","account":"200001","uid":200001,"token":"t","seq":7})"));
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    // The made-up token is refused with 202, and the reply carries back seq 7 so the sender can
    // match it to its request.
    EXPECT_EQ(QJsonDocument::fromJson(answers.first().toUtf8()).object(),
              (QJsonObject{{"op", "login_fail"}, {"code", 202}, {"seq", 7}}));
}

} // namespace
