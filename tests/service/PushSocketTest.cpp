/*
 * Checks the service's TCP push socket, where a client writes JSON login-state objects and the
 * service answers {"reply":1} to acknowledge one and {"reply":3} to tell an earlier connection
 * that the same account logged in again. PushConnection is one such client: it appends every byte
 * it receives to a buffer that tests poll for those texts. The parameterized test runs with whole
 * writes and with each message split across two writes, so the service must put an object together
 * across reads.
 */
#include "ServiceFixture.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QTcpSocket>

namespace {

// One client connection to the push socket, collecting what the service sends.
class PushConnection
{
public:
    explicit PushConnection(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        // The buffer is never cleared, so waitFor also matches a reply that arrived earlier; each
        // test waits only for a reply of a kind not yet seen on that connection.
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
    }

    bool waitConnected() { return waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }); }

    // Writes the login state as the client does (pretty-printed), whole or
    // split into two writes with a pause between them.
    void sendLoginState(const QString &token, int type, bool split = false)
    {
        // Indented output puts line breaks inside the object. The userMark is fixed, so every
        // PushConnection speaks for the same account.
        const QByteArray message = QJsonDocument(QJsonObject{{"userMark", "13800000001student"},
                                                             {"type", type},
                                                             {"token", token}})
                                       .toJson(QJsonDocument::Indented);
        if (!split) {
            m_socket.write(message);
            return;
        }
        // The flush and a 100 ms pause (a wait whose condition never holds) make the two halves
        // likely to arrive in separate reads.
        m_socket.write(message.left(message.size() / 2));
        m_socket.flush();
        waitUntil([] { return false; }, 100);
        m_socket.write(message.mid(message.size() / 2));
    }

    bool waitFor(const QByteArray &text) { return waitUntil([&] { return m_received.contains(text); }); }
    bool waitClosed() { return waitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }); }
    QByteArray received() const { return m_received; }
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

const QByteArray kReply3 = R"({"reply":3})";
const QByteArray kAcknowledged = R"({"reply":1})";

class PushSocketTest : public ServiceFixture, public testing::WithParamInterface<bool>
{
};

TEST_P(PushSocketTest, SecondLoginOfTheSameAccountSendsReply3ToTheFirstConnection)
{
    const bool split = GetParam();
    PushConnection first(service().pushPort());
    ASSERT_TRUE(first.waitConnected());
    first.sendLoginState(service().login(), 2, split);
    ASSERT_TRUE(first.waitFor(kAcknowledged)) << first.received().toStdString();

    PushConnection second(service().pushPort());
    ASSERT_TRUE(second.waitConnected());
    second.sendLoginState(service().login(), 2, split);
    // The second type-2 login of the same account must bring reply 3 to the first connection only,
    // and the usual acknowledgment to the second.
    ASSERT_TRUE(first.waitFor(kReply3)) << first.received().toStdString();
    ASSERT_TRUE(second.waitFor(kAcknowledged));
    EXPECT_FALSE(second.received().contains(kReply3));

    // The same connection announcing itself again (type 3) is no second login.
    second.sendLoginState(service().login(), 3);
    // This wait gives a reply 3 sent by mistake time to arrive before the negative check.
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(second.received().contains(kReply3));
}

INSTANTIATE_TEST_SUITE_P(WholeOrSplit, PushSocketTest, testing::Bool());

class PushSocketInputTest : public ServiceFixture
{
};

TEST_F(PushSocketInputTest, MalformedInputClosesOnlyThatConnection)
{
    PushConnection good(service().pushPort());
    PushConnection bad(service().pushPort());
    ASSERT_TRUE(good.waitConnected());
    ASSERT_TRUE(bad.waitConnected());
    good.sendLoginState(service().login(), 2);
    ASSERT_TRUE(good.waitFor(kAcknowledged));

    // Broken JSON closes bad, while good, already acknowledged, stays connected.
    bad.socket().write("{\"type\": 2, \"token\": } garbage");
    EXPECT_TRUE(bad.waitClosed());
    EXPECT_EQ(good.socket().state(), QAbstractSocket::ConnectedState);

    // Two objects in one write are both read; a token of no session is ignored.
    PushConnection twice(service().pushPort());
    ASSERT_TRUE(twice.waitConnected());
    // Type 1 and an unknown token draw no reply and do not close the connection.
    twice.socket().write(R"({"type":1}{"type":2,"token":"unknown"})");
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(twice.received().isEmpty());
    EXPECT_EQ(twice.socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(PushSocketInputTest, ControlPathSendsReply3ToTheAccountsConnection)
{
    PushConnection client(service().pushPort());
    ASSERT_TRUE(client.waitConnected());
    client.sendLoginState(service().login(), 2);
    ASSERT_TRUE(client.waitFor(kAcknowledged));
    // sent tells whether a connection of that phone's account got reply 3; the second phone has no
    // connection, so nothing is sent.
    EXPECT_TRUE(service().get("__control/kick?phone=13800000001").json().value("sent").toBool());
    EXPECT_TRUE(client.waitFor(kReply3));
    EXPECT_FALSE(service().get("__control/kick?phone=13800000002").json().value("sent").toBool());
}

TEST_F(PushSocketInputTest, TheServiceStopsCleanlyOnSigtermWithPushClientsConnected)
{
    PushConnection client(service().pushPort());
    ASSERT_TRUE(client.waitConnected());
    client.sendLoginState(service().login(), 2);
    ASSERT_TRUE(client.waitFor(kAcknowledged));
    // stop() returns the exit code, which must be 0 after SIGTERM with a client still logged in,
    // and the client then sees its connection closed.
    EXPECT_EQ(service().stop(), 0);
    EXPECT_TRUE(client.waitClosed());
}

} // namespace
