/*
 * These tests drive a GCDSocketManager against PushServer, a local TCP service that accepts every
 * connection and appends whatever any of them writes to one buffer. The fixture starts the service
 * on a free port and points a fresh manager at it. It gives the manager the `foreground` flag, a
 * 30 ms reconnect interval, a callback that counts `connects`, and a callback that collects each
 * delivered message in `reads`. The tests check that messages are read only once a write has been
 * sent. They also check that dropped connections are retried only in the foreground with the
 * network up, and that the login flag survives a retry but not `cutOffSocket`.
 */
#include "push/GCDSocketManager.h"
#include "ReservedPort.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

namespace {

// A push service on 127.0.0.1 that records what each connection wrote.
class PushServer : public QObject
{
public:
    // Port 0 lets the system choose a free port; `port()` then reports the one actually bound,
    // which SetUp hands to the manager.
    bool listen(quint16 port = 0) { return server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return server.serverPort(); }

    PushServer()
    {
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several pending sockets, so the loop drains
            // them all rather than taking one.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connections.append(socket);
                // Bytes from every connection go into the same `received`, so a test that
                // reconnects sees the old and new connections' writes joined.
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received += socket->readAll(); });
            }
        });
    }
    // A QPointer turns null once its socket is deleted, so this can answer null even when
    // `connections` is not empty.
    QTcpSocket *last() const { return connections.isEmpty() ? nullptr : connections.last().data(); }

    QTcpServer server;
    QList<QPointer<QTcpSocket>> connections;
    QByteArray received;
};

class GCDSocketManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.listen());
        manager = std::make_unique<GCDSocketManager>("127.0.0.1", service.port());
        manager->setForegroundProvider([this] { return foreground; });
        manager->setReconnectIntervalMs(30);
        manager->setSocketConnectToHostBlock([this](const QString &, quint16) { ++connects; });
        manager->setReadDataFromServerResponseBlock([this](const QByteArray &bytes) { reads.append(bytes); });
    }

    // Counts as connected only when the manager's callback has fired again and the service has
    // accepted at least one socket; it returns false if `waitUntil` gives up first.
    bool connectNow()
    {
        const int before = connects;
        manager->connectToServer();
        return waitUntil([&] { return connects > before && service.last(); });
    }

    PushServer service;
    std::unique_ptr<GCDSocketManager> manager;
    bool foreground = true;
    int connects = 0;
    QList<QByteArray> reads;
};

TEST_F(GCDSocketManagerTest, ReadsOnlyOnceAWriteHasArmedThem)
{
    ASSERT_TRUE(connectNow());
    service.last()->write("{\"reply\":3}");
    // The reply has had 50 ms to arrive, yet nothing may be delivered or marked as a successful
    // connection until a write arms the read.
    QTest::qWait(50);
    EXPECT_TRUE(reads.isEmpty());
    EXPECT_FALSE(manager->haveSuccessConnected());

    // Sending with the login tag arms the read, so the reply already waiting is delivered, and the
    // connection then counts as successful.
    manager->sendDataToServer("{\"type\":2}", GCDSocketManager::kLoginStateTag);
    ASSERT_TRUE(waitUntil([&] { return reads.size() == 1; }));
    EXPECT_EQ(reads.first(), "{\"reply\":3}");
    EXPECT_TRUE(manager->haveSuccessConnected());
    EXPECT_TRUE(waitUntil([&] { return service.received == "{\"type\":2}"; }));

    // The read re-arms itself: later messages keep arriving, split or joined.
    service.last()->write("{\"reply\":");
    // Flushing and pausing makes the first half arrive on its own. The next write then completes
    // it and carries a second whole message, so three reads in all are expected.
    service.last()->flush();
    QTest::qWait(20);
    service.last()->write("5}{\"reply\":3}");
    ASSERT_TRUE(waitUntil([&] { return reads.size() == 3; }));
    EXPECT_EQ(reads.at(1), "{\"reply\":5}");
    EXPECT_EQ(reads.at(2), "{\"reply\":3}");
}

TEST_F(GCDSocketManagerTest, ADroppedConnectionIsRetriedUntilDataArrivesAndKeepsTheLoginFlag)
{
    ASSERT_TRUE(connectNow());
    manager->sendDataToServer("{}", GCDSocketManager::kLoginStateTag);
    service.last()->write("{\"reply\":0}");
    ASSERT_TRUE(waitUntil([&] { return manager->haveSuccessConnected(); }));

    // The service drops the connection. The manager's own retry makes the second counted connect,
    // while `haveSuccessConnected` stays true from before.
    service.last()->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return connects == 2; }));
    EXPECT_TRUE(manager->haveSuccessConnected());
    EXPECT_TRUE(manager->isReconnecting());
    // Reconnecting stays true until a write re-arms the read and a reply arrives on the new
    // connection.
    manager->sendDataToServer("{}", GCDSocketManager::kLoginStateAgainTag);
    service.last()->write("{\"reply\":0}");
    EXPECT_TRUE(waitUntil([&] { return !manager->isReconnecting(); }));

    // Cutting off clears the login flag, the retry state and the connection together.
    manager->cutOffSocket();
    EXPECT_FALSE(manager->haveSuccessConnected());
    EXPECT_FALSE(manager->isReconnecting());
    EXPECT_FALSE(manager->isSocketConnected());
}

TEST_F(GCDSocketManagerTest, AServiceThatIsDownAtStartIsReachedOnceItComesUp)
{
    ReservedPort down;
    ASSERT_NE(down.port(), 0);
    // Replacing the manager discards the one from SetUp. This one is aimed at the reserved port
    // with no read callback.
    manager = std::make_unique<GCDSocketManager>("127.0.0.1", down.port());
    manager->setForegroundProvider([] { return true; });
    manager->setReconnectIntervalMs(30);
    manager->setSocketConnectToHostBlock([this](const QString &, quint16) { ++connects; });
    manager->connectToServer();
    // Retries keep failing here, yet `connects` must end at 1: only the attempt after the port
    // starts listening fires the callback.
    ASSERT_TRUE(waitUntil([&] { return manager->isReconnecting(); }));
    QTest::qWait(100);
    // The fixture's server is closed so that it can take over the reserved port and become the
    // service the manager is retrying.
    service.server.close();
    ASSERT_TRUE(down.listen(service.server));
    EXPECT_TRUE(waitUntil([&] { return connects == 1 && manager->isSocketConnected(); }));
}

TEST_F(GCDSocketManagerTest, NoRetryWhileInTheBackgroundOrAfterNetworkLoss)
{
    ASSERT_TRUE(connectNow());
    // The manager reads `foreground` through the provider, so setting it false before the drop
    // must suppress any retry; `connects` stays 1 after 100 ms.
    foreground = false;
    service.last()->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return !manager->isSocketConnected(); }));
    QTest::qWait(100);
    EXPECT_FALSE(manager->isReconnecting());
    EXPECT_EQ(connects, 1);

    foreground = true;
    // Network recovery in the foreground reconnects without waiting for the retry timer.
    manager->netWorkChangedToState(true);
    ASSERT_TRUE(waitUntil([&] { return connects == 2; }));
    service.last()->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return manager->isReconnecting(); }));
    // Losing the network stops reconnecting at once; the check below does not wait.
    manager->netWorkChangedToState(false);
    EXPECT_FALSE(manager->isReconnecting());
}

TEST_F(GCDSocketManagerTest, ADisconnectInTheBackgroundIsRetriedWhenTheProgramBecomesActive)
{
    // This test's first connection comes from the network change, not from `connectToServer`.
    manager->netWorkChangedToState(true);
    ASSERT_TRUE(waitUntil([&] { return connects == 1; }));
    foreground = false;
    service.last()->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return !manager->isSocketConnected(); }));
    QTest::qWait(50);
    EXPECT_EQ(connects, 1);

    // A window of the program taking the focus makes the program active.
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    QWidget window;
    window.show();
    window.activateWindow();
    // Activation arrives through the window system, so the state is polled rather than read right
    // after `activateWindow`.
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    EXPECT_TRUE(waitUntil([&] { return connects == 2; }));
}

} // namespace
