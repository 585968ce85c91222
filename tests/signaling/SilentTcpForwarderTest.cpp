/*
 * Tests for a TCP relay that sits between a client socket and a server owned by the test. Bytes
 * pass both ways; while silent in Hold mode they wait and are delivered on resume, while silent in
 * Drop mode they are discarded, yet a connection opened during the silence still reaches the
 * server with its bytes. A client aborted during the silence reaches its peer only after resume,
 * and cutAll closes both ends, leaving no connections counted.
 */
#include "SilentTcpForwarder.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A client connected through the forwarder to a server socket of the test.
class ForwarderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port; the forwarder is then pointed at whatever port
        // was chosen.
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(m_forwarder.listen(m_server.serverPort()));
        // The spy is made before the client connects so the newConnection signal cannot fire
        // unseen.
        QSignalSpy accepted(&m_server, &QTcpServer::newConnection);
        m_client.connectToHost(QHostAddress::LocalHost, m_forwarder.port());
        ASSERT_TRUE(accepted.wait(10000));
        m_peer = m_server.nextPendingConnection();
        ASSERT_NE(m_peer, nullptr);
    }

    // Collects bytes until size have arrived or ten seconds pass, running the event loop between
    // reads; a short result fails the caller's comparison instead of hanging.
    static QByteArray readUntil(QTcpSocket *socket, int size)
    {
        QByteArray bytes;
        QDeadlineTimer deadline(10000);
        while (bytes.size() < size && !deadline.hasExpired()) {
            bytes += socket->readAll();
            if (bytes.size() < size)
                QTest::qWait(10);
        }
        return bytes;
    }

    QTcpServer m_server;
    SilentTcpForwarder m_forwarder;
    QTcpSocket m_client;
    QTcpSocket *m_peer = nullptr;
};

TEST_F(ForwarderTest, PassesBothWays)
{
    m_client.write("ping");
    EXPECT_EQ(readUntil(m_peer, 4), "ping");
    m_peer->write("pong");
    EXPECT_EQ(readUntil(&m_client, 4), "pong");
}

TEST_F(ForwarderTest, HoldsTheGapUntilResumed)
{
    m_forwarder.goSilent(SilentTcpForwarder::SilenceMode::Hold);
    m_client.write("up");
    m_peer->write("down");
    QTest::qWait(200); // the absence of bytes is what is tested
    EXPECT_TRUE(m_peer->readAll().isEmpty());
    EXPECT_TRUE(m_client.readAll().isEmpty());
    m_forwarder.resume();
    EXPECT_EQ(readUntil(m_peer, 2), "up");
    EXPECT_EQ(readUntil(&m_client, 4), "down");
}

TEST_F(ForwarderTest, DropsTheGapButNotWhatANewConnectionSentDuringIt)
{
    m_forwarder.goSilent(SilentTcpForwarder::SilenceMode::Drop);
    m_client.write("lost");
    QSignalSpy accepted(&m_server, &QTcpServer::newConnection);
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, m_forwarder.port());
    second.write("hello");
    ASSERT_TRUE(accepted.wait(10000));
    QTcpSocket *secondPeer = m_server.nextPendingConnection();
    QTest::qWait(200);
    m_forwarder.resume();
    m_client.write("kept");
    // Only "kept" arriving shows that "lost", written during the Drop silence, was discarded.
    EXPECT_EQ(readUntil(m_peer, 4), "kept");
    EXPECT_EQ(readUntil(secondPeer, 5), "hello");
    EXPECT_EQ(m_client.state(), QAbstractSocket::ConnectedState);
}

TEST_F(ForwarderTest, AClientGoneDuringTheSilenceIsGoneForThePeerOnResume)
{
    m_forwarder.goSilent(SilentTcpForwarder::SilenceMode::Hold);
    QSignalSpy peerGone(m_peer, &QTcpSocket::disconnected);
    m_client.abort();
    QTest::qWait(100);
    EXPECT_EQ(peerGone.count(), 0); // a dead path tells nothing
    m_forwarder.resume();
    // The signal may already have fired during resume, so the count is checked before waiting.
    EXPECT_TRUE(peerGone.count() > 0 || peerGone.wait(10000));
    EXPECT_EQ(m_forwarder.connectionCount(), 0);
}

TEST_F(ForwarderTest, CutEndsBothSides)
{
    QSignalSpy clientGone(&m_client, &QTcpSocket::disconnected);
    QSignalSpy peerGone(m_peer, &QTcpSocket::disconnected);
    m_forwarder.cutAll();
    EXPECT_TRUE(clientGone.count() > 0 || clientGone.wait(10000));
    EXPECT_TRUE(peerGone.count() > 0 || peerGone.wait(10000));
    EXPECT_EQ(m_forwarder.connectionCount(), 0);
}

} // namespace
