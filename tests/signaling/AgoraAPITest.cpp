/*
 * Tests the AgoraAPI signaling client end to end, first against an in-process
 * InMemorySignalingServer whose login and channel policy the fixtures set, then against a bare
 * WebSocket server that answers logins and sends whatever frames a test pushes. Each test drives
 * clients through login2, channelJoin and sends. A SignalingRecorder turns the client's callbacks
 * into text events such as "joined:sig-1" or "sendError:name:302", and the tests check their order
 * and counts. makeClient counts every transport it builds in m_attempts, so a test can tell how
 * many times a client connected. Waits go through waitFor and waitUntil, whose results the tests
 * assert on.
 */
#include "SignalingRecorder.h"
#include "TestSupport.h"
#include "kits/signaling/AgoraAPI.h"
#include "kits/signaling/InMemorySignalingServer.h"
#include "kits/signaling/SignalingSession.h"
#include "kits/signaling/WebSocketSignalingTransport.h"
#include "kits/signaling/rules/SignalingProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const QString kAppId = QStringLiteral("app");
const QString kChannel = QStringLiteral("sig-1");
// Accounts are numeric strings because login passes account.toUInt() as the uid.
const QString kStudent = QStringLiteral("200001");
const QString kTeacher = QStringLiteral("100001");

// The only token the test policy accepts for an account: for "200001" it is "key-200001".
QString keyOf(const QString &account)
{
    return QStringLiteral("key-") + account;
}

// A login passes only with appId "app" and the keyOf token for its account. A channel is allowed
// only when its name starts with "sig-". sessionGraceMs is how long the service keeps a session
// after its connection is lost.
SignalingHub::Policy testPolicy(int sessionGraceMs)
{
    return {[](const SignalingHub::LoginRequest &request) {
                return request.appId == kAppId && request.token == keyOf(request.account);
            },
            [](const QString &, const QString &channel) { return channel.startsWith(u"sig-"); }, sessionGraceMs};
}

// Clients of an in-process service; every client counts its connection attempts.
class InMemoryLesson : public testing::Test
{
protected:
    // The grace defaults to the protocol's own value; ShortGraceLesson passes 100 ms.
    explicit InMemoryLesson(int sessionGraceMs = SignalingProtocol::kSessionGraceMs)
        : m_server{testPolicy(sessionGraceMs)}
    {
    }

    // Every client gets a factory that counts first, then asks the shared server for a fresh
    // transport, so first logins and reconnects are all counted. secondMs is passed to AgoraAPI
    // unchanged.
    std::unique_ptr<AgoraAPI> makeClient(int secondMs = 1000)
    {
        return std::make_unique<AgoraAPI>(kAppId, [this] {
            // Atomic because the factory may run on a thread other than the one that reads the
            // count.
            ++m_attempts;
            return m_server.transportFactory()();
        }, secondMs);
    }
    // A null token stands for the valid keyOf token, and any explicit token, even a wrong one,
    // replaces it. A non-numeric or overflowing account gives uid 0 through toUInt().
    static void login(AgoraAPI &api, const QString &account, const QString &token = {})
    {
        api.login2(kAppId, account, token.isNull() ? keyOf(account) : token, account.toUInt(), QString(), 30, 3);
    }
    // Logs in and joins kChannel.
    std::unique_ptr<AgoraAPI> joinedClient(const QString &account, std::unique_ptr<SignalingRecorder> *recorder)
    {
        // The recorder is attached after login2 returns and still sees loginSuccess, because the
        // answer arrives later.
        auto api = makeClient();
        login(*api, account);
        *recorder = std::make_unique<SignalingRecorder>(*api);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE((*recorder)->waitFor(QStringLiteral("loginSuccess")));
        api->channelJoin(kChannel);
        EXPECT_TRUE((*recorder)->waitFor(QStringLiteral("joined:") + kChannel));
        return api;
    }

    // One in-process service per test, shared by all of its clients.
    InMemorySignalingServer m_server;
    // Tests reset this before a phase whose connection count they check.
    std::atomic_int m_attempts = 0;
};

TEST_F(InMemoryLesson, AScriptedLessonRunsInOrderOnTheClientThread)
{
    std::unique_ptr<SignalingRecorder> teacher;
    auto teacherApi = joinedClient(kTeacher, &teacher);

    auto student = makeClient();
    login(*student, kStudent);
    // Set right after the login, as the classroom does: the answer still finds
    // them. The join is asked for from the login's callback.
    SignalingRecorder events(*student);
    // This replaces the recorder's loginSuccess handler, which is why "loginSuccess" is missing
    // from the expected list below.
    student->setOnLoginSuccess([&] { student->channelJoin(kChannel); });
    ASSERT_TRUE(events.waitFor(QStringLiteral("userList:") + kTeacher + u',' + kStudent));
    ASSERT_TRUE(teacher->waitFor(QStringLiteral("userJoined:") + kStudent));

    student->messageChannelSend(kChannel, QStringLiteral("hello"), QStringLiteral("self_channel_message"));
    ASSERT_TRUE(teacher->waitFor(QStringLiteral("channel:%1:%2:hello").arg(kChannel, kStudent)));
    // The JSON command travels as plain channel text; it reaches the student unchanged, after the
    // teacher's id.
    const QString command = QStringLiteral(R"({"methodparam":"","methodtype":"15","scaling":""})");
    teacherApi->messageChannelSend(kChannel, command, QString());
    teacherApi->messageInstantSend(kStudent, 0, QStringLiteral("00"), std::nullopt);
    ASSERT_TRUE(events.waitFor(QStringLiteral("instant:") + kTeacher + QStringLiteral(":00")));
    student->messageInstantSend(kTeacher, 0, QStringLiteral("ok"), QStringLiteral("Agree_leave_classroom"));
    student->messageInstantSend(kTeacher, 0, QStringLiteral("no"), std::nullopt);
    ASSERT_TRUE(teacher->waitFor(QStringLiteral("instant:") + kStudent + QStringLiteral(":no")));
    student->channelLeave(kChannel);
    student->logout();
    // 101 is the code the student's own logout is reported with.
    ASSERT_TRUE(events.waitFor(QStringLiteral("logout:101")));
    ASSERT_TRUE(teacher->waitFor(QStringLiteral("userLeft:") + kStudent));

    // The student's own channel message comes back to it as "channel:..." after its sendOk. The
    // student records no userJoined for itself.
    EXPECT_EQ(events.events(), (QStringList{
                                   QStringLiteral("joined:") + kChannel,
                                   QStringLiteral("userList:") + kTeacher + u',' + kStudent,
                                   QStringLiteral("sendOk:self_channel_message"),
                                   QStringLiteral("channel:%1:%2:hello").arg(kChannel, kStudent),
                                   QStringLiteral("channel:%1:%2:%3").arg(kChannel, kTeacher, command),
                                   QStringLiteral("instant:") + kTeacher + QStringLiteral(":00"),
                                   QStringLiteral("sendOk:Agree_leave_classroom"),
                                   QStringLiteral("sendOk:<none>"),
                                   QStringLiteral("logout:101"),
                               }));
    // Every callback ran on the client's own thread, not on the test thread.
    EXPECT_EQ(events.threads(), QSet<QThread *>{student->clientThread()});
    EXPECT_EQ(teacher->events().filter(QStringLiteral("instant:")),
              (QStringList{QStringLiteral("instant:") + kStudent + QStringLiteral(":ok"), QStringLiteral("instant:") + kStudent + QStringLiteral(":no")}));
    // After the leave and logout the channel holds only the teacher.
    EXPECT_TRUE(m_server.hub().members(kChannel) == QStringList{kTeacher});
}

TEST_F(InMemoryLesson, SendsFromThreeThreadsKeepEachThreadsOrder)
{
    std::unique_ptr<SignalingRecorder> events;
    auto api = joinedClient(kStudent, &events);
    constexpr int kPerThread = 60;
    std::vector<std::thread> senders;
    for (int t = 0; t < 3; ++t)
        senders.emplace_back([&api, t] {
            for (int n = 0; n < kPerThread; ++n)
                api->messageChannelSend(kChannel, QStringLiteral("%1-%2").arg(t).arg(n), std::nullopt);
        });
    for (std::thread &sender : senders)
        sender.join();
    const QString prefix = QStringLiteral("channel:%1:%2:").arg(kChannel, kStudent);
    // Waits for all 180 echoes of the student's own messages.
    ASSERT_TRUE(waitUntil([&] { return events->events().filter(prefix).size() == 3 * kPerThread; }));
    // next[t] is the number expected next from thread t. For "2-17", thread 2 must be expecting
    // 17, then 18. The threads may interleave, but each thread's numbers must rise by one.
    int next[3] = {0, 0, 0};
    for (const QString &event : events->events().filter(prefix)) {
        const QStringList parts = event.mid(prefix.size()).split(u'-');
        const int thread = parts[0].toInt();
        EXPECT_EQ(parts[1].toInt(), next[thread]) << event.toStdString();
        next[thread] = parts[1].toInt() + 1;
    }
}

TEST_F(InMemoryLesson, MessagesAboveTheByteLimitAndSendsWhileLoggedOutAreRefusedLocally)
{
    std::unique_ptr<SignalingRecorder> teacher;
    auto teacherApi = joinedClient(kTeacher, &teacher);
    std::unique_ptr<SignalingRecorder> events;
    auto api = joinedClient(kStudent, &events);

    // The limit is counted in UTF-8 bytes. 16384 ASCII passes and 16385 fails. 5461 CJK characters
    // at three bytes each make 16383 and pass, while 5462 make 16386 and fail, though they are
    // only 5462 UTF-16 units.
    const struct
    {
        const char *name;
        QString text;
        bool passes;
    } cases[] = {
        {"16384 ASCII", QString(16384, u'a'), true},
        {"16385 ASCII", QString(16385, u'a'), false},
        {"5461 CJK (16383 bytes)", QString(5461, QChar(0x4E2D)), true},
        {"5462 CJK (16386 bytes in 5462 units)", QString(5462, QChar(0x4E2D)), false},
        {"4096 emoji (16384 bytes)", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(4096), true},
        // Escaped as six bytes each: a frame the service would refuse, and
        // refuse again on every resume.
        {"16000 control characters (a 96 KB frame)", QString(16000, QChar(1)), false},
    };
    for (const auto &entry : cases)
        api->messageChannelSend(kChannel, entry.text, QString::fromLatin1(entry.name));
    // "last" is sent after every case, and sends keep their order, so once it arrives every
    // earlier case has been settled.
    api->messageChannelSend(kChannel, QStringLiteral("last"), QStringLiteral("last"));
    ASSERT_TRUE(teacher->waitFor(QStringLiteral("channel:%1:%2:last").arg(kChannel, kStudent)));
    ASSERT_TRUE(events->waitFor(QStringLiteral("sendOk:last")));
    for (const auto &entry : cases) {
        const QString name = QString::fromLatin1(entry.name);
        EXPECT_EQ(events->count(QStringLiteral("sendOk:") + name), entry.passes ? 1 : 0) << entry.name;
        EXPECT_EQ(events->count(QStringLiteral("sendError:") + name + QStringLiteral(":302")), entry.passes ? 0 : 1) << entry.name;
        EXPECT_EQ(teacher->count(QStringLiteral("channel:%1:%2:%3").arg(kChannel, kStudent, entry.text)),
                  entry.passes ? 1 : 0)
            << entry.name;
    }
    // One general error:302 for each of the three refused cases, next to its sendError.
    EXPECT_EQ(events->count(QStringLiteral("error:302")), 3);
    // The refusals are local, so the connection is never lost.
    EXPECT_EQ(events->count(QStringLiteral("reconnecting")), 0);

    // Never logged in: nothing goes out, only the two callbacks tell.
    auto idle = makeClient();
    SignalingRecorder idleEvents(*idle);
    idle->messageChannelSend(kChannel, QStringLiteral("lost"), QString());
    idle->messageInstantSend(kTeacher, 0, QStringLiteral("lost"), std::nullopt);
    // Nor while the first login is still on its way.
    login(*idle, QStringLiteral("300001"));
    // The login has only started here, so this send is refused like the two before it.
    idle->messageChannelSend(kChannel, QStringLiteral("lost"), QStringLiteral("early"));
    ASSERT_TRUE(idleEvents.waitFor(QStringLiteral("loginSuccess")));
    // Each refused send gives both a sendError and a general error, in that order, before
    // loginSuccess.
    EXPECT_EQ(idleEvents.events(), (QStringList{QStringLiteral("sendError::301"), QStringLiteral("error:301"),
                                                QStringLiteral("sendError:<none>:301"), QStringLiteral("error:301"),
                                                QStringLiteral("sendError:early:301"), QStringLiteral("error:301"),
                                                QStringLiteral("loginSuccess")}));
    EXPECT_EQ(teacher->events().filter(QStringLiteral(":lost")), QStringList());
}

TEST_F(InMemoryLesson, EmptyOrLongNamesAreRefusedWithTheMatchingFailure)
{
    std::unique_ptr<SignalingRecorder> events;
    auto api = joinedClient(kStudent, &events);
    const QString longName(65, u'x');
    // Empty and 65-character channel names are refused with 303 through joinFailed. Sends to such
    // names are refused through sendError.
    api->channelJoin(QString());
    api->channelJoin(longName);
    api->messageInstantSend(QString(), 0, QStringLiteral("x"), QStringLiteral("to-nobody"));
    api->messageChannelSend(longName, QStringLiteral("x"), QStringLiteral("to-long"));
    // The last request's failure is awaited first; the earlier ones must have arrived by then.
    ASSERT_TRUE(events->waitFor(QStringLiteral("sendError:to-long:303")));
    EXPECT_EQ(events->count(QStringLiteral("joinFailed::303")), 1);
    EXPECT_EQ(events->count(QStringLiteral("joinFailed:") + longName + QStringLiteral(":303")), 1);
    EXPECT_EQ(events->count(QStringLiteral("sendError:to-nobody:303")), 1);

    auto other = makeClient();
    // The token is the valid keyOf one, so the 202 comes from the account's length.
    login(*other, QString(65, u'1'));
    SignalingRecorder otherEvents(*other);
    EXPECT_TRUE(otherEvents.waitFor(QStringLiteral("loginFailed:202")));
}

TEST_F(InMemoryLesson, ClearingCallbacksNeverWaitsForTheRunningOneAndNothingStartsAfter)
{
    std::unique_ptr<SignalingRecorder> teacher;
    auto teacherApi = joinedClient(kTeacher, &teacher);
    std::unique_ptr<SignalingRecorder> events;
    auto api = joinedClient(kStudent, &events);

    // The callback runs until the test lets it go; the test lets it go only
    // after clearCallbacks() has returned (or a long while later if it waits).
    std::atomic_bool entered = false;
    std::atomic_bool cleared = false;
    std::atomic_bool clearedWhileRunning = false;
    std::atomic_int runs = 0;
    // The callback spins until cleared is set or 10 s pass. clearedWhileRunning records whether
    // clearCallbacks() returned while the callback was still inside.
    api->setOnMessageChannelReceive([&](const QString &, const QString &, const QString &) {
        ++runs;
        entered = true;
        QDeadlineTimer ceiling(10000);
        while (!cleared && !ceiling.hasExpired())
            QThread::msleep(1);
        clearedWhileRunning = cleared.load();
    });
    teacherApi->messageChannelSend(kChannel, QStringLiteral("first"), QString());
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
    // If clearCallbacks() waited for the running callback, it would block for the 10 s ceiling,
    // clearedWhileRunning would stay false, and the wait below would fail.
    api->clearCallbacks();
    cleared = true;
    // 15000 ms is longer than the callback's 10 s ceiling, so a blocking clear fails here instead
    // of timing out early.
    ASSERT_TRUE(waitUntil([&] { return runs == 1 && entered && clearedWhileRunning; }, 15000));

    teacherApi->messageChannelSend(kChannel, QStringLiteral("second"), QString());
    // The teacher's echo shows "second" was delivered to the channel; the student's cleared
    // callback must not run for it.
    ASSERT_TRUE(teacher->waitFor(QStringLiteral("channel:%1:%2:second").arg(kChannel, kTeacher)));
    api->logout();
    // Only lets 200 ms pass, giving any late callback time to show.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(runs, 1);
    // The recorder's callbacks were cleared too, so the logout goes unreported.
    EXPECT_EQ(events->count(QStringLiteral("logout:101")), 0);

    // From inside a callback it returns at once and the callback finishes.
    auto other = makeClient();
    login(*other, QStringLiteral("300001"));
    std::atomic_bool returned = false;
    other->setOnLoginSuccess([&] {
        // Called from inside the very callback it clears; it must return at once.
        other->clearCallbacks();
        returned = true;
    });
    EXPECT_TRUE(waitUntil([&] { return returned.load(); }));
}

TEST_F(InMemoryLesson, LoginFailuresAndSecondLoginGiveTheirCodes)
{
    const struct
    {
        const char *name;
        bool reachable;
        QString token;
        QString expected;
        int attempts;
        int secondMs; // unreachable, every attempt fails at once: the budget only spaces them
    } cases[] = {
        {"unreachable", false, keyOf(kStudent), QStringLiteral("loginFailed:201"), 3, 10},
        {"wrong token", true, QStringLiteral("wrong"), QStringLiteral("loginFailed:202"), 1, 1000},
    };
    for (const auto &entry : cases) {
        m_server.setReachable(entry.reachable);
        m_attempts = 0;
        auto api = makeClient(entry.secondMs);
        login(*api, kStudent, entry.token);
        SignalingRecorder events(*api);
        ASSERT_TRUE(events.waitFor(entry.expected)) << entry.name;
        // A 400 ms pause in which any retry or extra event would show.
        waitUntil([] { return false; }, 400);
        EXPECT_EQ(events.events(), QStringList{entry.expected}) << entry.name;
        EXPECT_EQ(m_attempts, entry.attempts) << entry.name;
    }

    m_server.setReachable(true);
    std::unique_ptr<SignalingRecorder> first;
    auto firstApi = joinedClient(kStudent, &first);
    std::unique_ptr<SignalingRecorder> second;
    // Only the second client's connections are counted from here.
    m_attempts = 0;
    auto secondApi = joinedClient(kStudent, &second);
    // A second login of the same account ends the first session with 103, with no reconnect from
    // it and no further connection.
    ASSERT_TRUE(first->waitFor(QStringLiteral("logout:103")));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(first->count(QStringLiteral("reconnecting")), 0);
    EXPECT_EQ(m_attempts, 1);
    // Exactly one entry for the account, not two.
    EXPECT_EQ(m_server.hub().members(kChannel), QStringList{kStudent});
}

// Sends held while the service cannot be reached: the pieces of one command
// are admitted or refused together, and their failure is reported once.
TEST_F(InMemoryLesson, ACommandsPiecesAreAdmittedOrRefusedTogether)
{
    std::unique_ptr<SignalingRecorder> events;
    auto api = joinedClient(kStudent, &events);
    // With the service unreachable, the dropped client keeps reconnecting and holds the sends it
    // gets.
    m_server.setReachable(false);
    ASSERT_TRUE(m_server.drop(kStudent));
    ASSERT_TRUE(events->waitFor(QStringLiteral("reconnecting")));
    events->clear();
    // Leaves exactly two free places in the held queue. The three-piece command does not fit, so
    // all three pieces are refused, with three sendErrors but one call to its callback. The
    // two-piece command fits and fills the queue, so "over" is refused with 308.
    for (int i = 0; i < SignalingSession::kMaxHeldFrames - 2; ++i)
        api->messageChannelSend(kChannel, QStringLiteral("held"), std::nullopt);
    std::atomic_int threeFailed = 0;
    std::atomic_int twoFailed = 0;
    api->messageChannelSendAll(kChannel, {"a1", "a2", "a3"}, QStringLiteral("three"), [&](int code) {
        EXPECT_EQ(code, SignalingProtocol::Code::queueFull);
        ++threeFailed;
    });
    api->messageChannelSendAll(kChannel, {"b1", "b2"}, QStringLiteral("two"), [&](int) { ++twoFailed; });
    api->messageChannelSend(kChannel, QStringLiteral("over"), QStringLiteral("over"));
    ASSERT_TRUE(events->waitFor(QStringLiteral("sendError:over:308")));
    EXPECT_EQ(events->count(QStringLiteral("sendError:three:308")), 3);
    EXPECT_EQ(threeFailed, 1);
    EXPECT_EQ(events->count(QStringLiteral("sendError:two:308")), 0);
    EXPECT_EQ(twoFailed, 0);
}

// A service that forgets a session 100 ms after its connection is lost.
class ShortGraceLesson : public InMemoryLesson
{
protected:
    ShortGraceLesson() : InMemoryLesson(100) {}
};

TEST_F(ShortGraceLesson, AClientBackAfterTheGraceJoinsAgainAndSendsWhatWasNotAcknowledged)
{
    std::unique_ptr<SignalingRecorder> teacher;
    auto teacherApi = joinedClient(kTeacher, &teacher);
    auto student = makeClient(300); // attempts three seconds apart
    login(*student, kStudent);
    SignalingRecorder events(*student);
    ASSERT_TRUE(events.waitFor(QStringLiteral("loginSuccess")));
    student->channelJoin(kChannel);
    ASSERT_TRUE(teacher->waitFor(QStringLiteral("userJoined:") + kStudent));
    ASSERT_TRUE(events.waitFor(QStringLiteral("userList:") + kTeacher + u',' + kStudent));
    // Sent while the connection is lost; it must be held and delivered after the client is back.
    student->setOnReconnecting([&] { student->messageChannelSend(kChannel, QStringLiteral("held"), QStringLiteral("held")); });
    events.clear();

    m_server.setReachable(false);
    ASSERT_TRUE(m_server.drop(kStudent));
    // The teacher sees userLeft only after the 100 ms grace, once the service has forgotten the
    // session.
    ASSERT_TRUE(teacher->waitFor(QStringLiteral("userLeft:") + kStudent));
    m_server.setReachable(true);
    ASSERT_TRUE(teacher->waitFor(QStringLiteral("channel:%1:%2:held").arg(kChannel, kStudent)));
    ASSERT_TRUE(events.waitFor(QStringLiteral("sendOk:held")));
    // On its return the client joins again, with joined and userList, before it reports
    // reconnected.
    EXPECT_EQ(events.events().mid(0, 3), (QStringList{QStringLiteral("joined:") + kChannel,
                                                      QStringLiteral("userList:") + kTeacher + u',' + kStudent,
                                                      QStringLiteral("reconnected")}));
    // The held message is delivered once, not repeated.
    EXPECT_EQ(teacher->count(QStringLiteral("channel:%1:%2:held").arg(kChannel, kStudent)), 1);
    // The teacher sees the student's first join and then the leave when the grace ran out.
    EXPECT_EQ(teacher->events().filter(kStudent).mid(0, 2),
              (QStringList{QStringLiteral("userJoined:") + kStudent, QStringLiteral("userLeft:") + kStudent}));
}

// A WebSocket server that lets a client log in, then sends what the test asks.
class RawSignalingServer
{
public:
    RawSignalingServer()
    {
        // Port 0 lets the system pick a free port; url() reads it back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] {
            QWebSocket *socket = m_server.nextPendingConnection();
            socket->setMaxAllowedIncomingMessageSize(1024 * 1024);
            // Sockets are never removed, so connections() counts every connection ever made, and
            // latest() is the newest. latest() needs at least one connection.
            m_sockets.append(socket);
            QObject::connect(socket, &QWebSocket::textMessageReceived, [this, socket](const QString &text) {
                // Text that is not a JSON object gives an empty object, which has no "op", so only
                // login frames get an answer.
                const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
                if (frame.value("op") != QLatin1String("login"))
                    return;
                // The answer repeats the request's seq and claims a resumed session "s1".
                socket->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
                    {"op", "login_ok"}, {"seq", frame.value("seq")}, {"session", "s1"}, {"resumed", true}})
                                                              .toJson(QJsonDocument::Compact)));
                // Sent after each login, including those on reconnect.
                if (!m_afterLogin.isEmpty())
                    socket->sendTextMessage(m_afterLogin);
            });
        });
    }
    // A frame sent after every login, as a service sends again what was not
    // acknowledged.
    void setAfterLogin(const QString &frame) { m_afterLogin = frame; }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(m_server.serverPort())); }
    int connections() const { return int(m_sockets.size()); }
    QWebSocket *latest() const { return m_sockets.last(); }

private:
    QWebSocketServer m_server{QStringLiteral("test"), QWebSocketServer::NonSecureMode};
    QList<QWebSocket *> m_sockets;
    QString m_afterLogin;
};

// A client logged in to a RawSignalingServer.
class SignalingClientFrames : public testing::Test
{
protected:
    void SetUp() override
    {
        // A real WebSocket login; each test starts already logged in.
        api.login2(kAppId, kStudent, keyOf(kStudent), kStudent.toUInt(), QString(), 30, 3);
        ASSERT_TRUE(events.waitFor(QStringLiteral("loginSuccess")));
    }

    RawSignalingServer server;
    // Members are built in declaration order: server before api, which needs its url, and api
    // before events, which records it.
    AgoraAPI api{kAppId, WebSocketSignalingTransport::factory(server.url(), {1000, 10000})};
    SignalingRecorder events{api};
};

TEST_F(SignalingClientFrames, MalformedOrOversizedFramesFromTheServiceLeaveTheClientServing)
{

    // Invalid JSON, a non-object, an unknown op, a missing op, a numeric channel, numeric members
    // and a string seq.
    const char *malformed[] = {
        "not json",
        R"(["op","chan"])",
        R"({"op":"zap"})",
        R"({"msg":"no op"})",
        R"({"op":"chan","channel":1,"from":"100001","msg":"x"})",
        R"({"op":"joined","channel":"sig-1","members":[1,2]})",
        R"({"op":"send_ok","seq":"1"})",
    };
    for (const char *frame : malformed)
        server.latest()->sendTextMessage(QString::fromUtf8(frame));
    // A binary frame is refused as well, and is the "+ 1" in the count below.
    server.latest()->sendBinaryMessage(QByteArrayLiteral("\x01\x02"));
    server.latest()->sendTextMessage(QStringLiteral(R"({"op":"inst","from":"100001","msg":"still here"})"));
    ASSERT_TRUE(events.waitFor(QStringLiteral("instant:100001:still here")));
    EXPECT_EQ(events.count(QStringLiteral("error:304")), int(std::size(malformed)) + 1);
    // None of the refusals closed the connection.
    EXPECT_EQ(server.connections(), 1);

    // Every frame a message of the protocol can make is taken: 16000 control
    // characters escape to about 96 KB.
    const QString controls(16000, QChar(1));
    // A large but valid frame, 16000 characters escaped to about 96 KB, is delivered whole.
    server.latest()->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
        {"op", "inst"}, {"from", "100001"}, {"msg", controls}}).toJson(QJsonDocument::Compact)));
    server.latest()->sendTextMessage(QStringLiteral(R"({"op":"inst","from":"100001","msg":"after"})"));
    ASSERT_TRUE(events.waitFor(QStringLiteral("instant:100001:after")));
    EXPECT_EQ(events.count(QStringLiteral("instant:100001:") + controls), 1);

    // Above the bound the client closes the connection, then connects again.
    server.latest()->sendTextMessage(QString(SignalingProtocol::kMaxIncomingFrameBytes + 1, u'a'));
    ASSERT_TRUE(events.waitFor(QStringLiteral("reconnected")));
    EXPECT_EQ(server.connections(), 2);
    server.latest()->sendTextMessage(QStringLiteral(R"({"op":"inst","from":"100001","msg":"again"})"));
    EXPECT_TRUE(events.waitFor(QStringLiteral("instant:100001:again")));
    // Reconnecting reports reconnected, never a second loginSuccess.
    EXPECT_EQ(events.count(QStringLiteral("loginSuccess")), 1);
}

// A frame above the bound that the service sends again on every resume ends
// the session after its second refusal, with a lost connection.
TEST_F(SignalingClientFrames, AFrameRefusedTwiceEndsTheSessionInsteadOfResumingForEver)
{
    // The server acknowledges nothing but logins, so this send stays unacknowledged.
    api.messageChannelSend(kChannel, QStringLiteral("held"), QStringLiteral("held"));
    server.setAfterLogin(QString(SignalingProtocol::kMaxIncomingFrameBytes + 1, u'a'));
    // First refusal: the client reconnects, the login is followed by the same frame, and that
    // second refusal ends the session with 102. The held send then fails with 309.
    server.latest()->sendTextMessage(QString(SignalingProtocol::kMaxIncomingFrameBytes + 1, u'a'));
    ASSERT_TRUE(events.waitFor(QStringLiteral("logout:102"), 10000));
    waitUntil([] { return false; }, 300); // a further connection would show now
    // The original connection plus the single resume.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(events.events().filter(QRegularExpression("^(reconnect|sendError|logout)")),
              (QStringList{QStringLiteral("reconnecting"), QStringLiteral("reconnected"),
                           QStringLiteral("sendError:held:309"), QStringLiteral("logout:102")}));
}

TEST(WebSocketSignalingTransportTest, ATransportDestroyedWhileConnectedReportsNothing)
{
    RawSignalingServer server;
    auto transport = std::make_unique<WebSocketSignalingTransport>(server.url(), WebSocketSignalingTransport::Timings{1000, 10000});
    // kWaitTimeoutMs comes from TestSupport.h.
    QSignalSpy opened(transport.get(), &SignalingTransport::opened);
    QSignalSpy closed(transport.get(), &SignalingTransport::closed);
    transport->open();
    ASSERT_TRUE(opened.wait(kWaitTimeoutMs));
    // Destroying the transport while it is open must not emit closed.
    transport.reset();
    EXPECT_EQ(closed.count(), 0);
}

} // namespace
