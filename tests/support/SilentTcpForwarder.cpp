/*
 * Each incoming client connection gets a Pair with a fresh upstream socket, and pass() moves
 * whatever one side has read to the other. While silent, pass() reads the bytes out and either
 * keeps them in the pair's held buffers or drops them. resume() writes the held bytes first and
 * then any bytes left unread, so order is kept in each direction. closePair() is the only
 * teardown: a pair still in m_pairs is live, and pass() checks that before touching it. listen()
 * must come first, since port() reads the port the server chose.
 */
#include "SilentTcpForwarder.h"

SilentTcpForwarder::SilentTcpForwarder(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SilentTcpForwarder::acceptPending);
}

SilentTcpForwarder::~SilentTcpForwarder()
{
    cutAll();
}

bool SilentTcpForwarder::listen(quint16 targetPort)
{
    m_targetPort = targetPort;
    // Port 0 lets the system choose; callers read it back through port().
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void SilentTcpForwarder::goSilent(SilenceMode mode)
{
    m_silent = true;
    m_mode = mode;
}

void SilentTcpForwarder::resume()
{
    m_silent = false;
    // A copy, since flushHeld() may remove pairs from m_pairs during the loop.
    const QList<Pair *> pairs = m_pairs;
    for (Pair *pair : pairs) {
        // Cleared so that a later goSilent(Drop) drops this pair's bytes like any other pair's.
        pair->openedDuringSilence = false;
        flushHeld(pair);
        if (!m_pairs.contains(pair))
            continue; // a side closed during the silence: the pair is gone
        // Bytes that arrived during the silence and were left unread.
        if (pair->client)
            pass(pair, pair->client);
        if (pair->upstream)
            pass(pair, pair->upstream);
    }
}

void SilentTcpForwarder::cutAll()
{
    const QList<Pair *> pairs = m_pairs;
    for (Pair *pair : pairs)
        closePair(pair);
}

void SilentTcpForwarder::acceptPending()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        auto *pair = new Pair;
        pair->client = client;
        // Parented to this, while the accepted client socket is a child of the server.
        pair->upstream = new QTcpSocket(this);
        pair->openedDuringSilence = m_silent;
        m_pairs.append(pair);
        connect(client, &QTcpSocket::readyRead, this, [this, pair, client] { pass(pair, client); });
        connect(pair->upstream, &QTcpSocket::readyRead, this,
                [this, pair, up = pair->upstream.data()] { pass(pair, up); });
        // Client bytes that came before the upstream was up were left unread by pass(); they go on
        // now, or at resume() if silent.
        connect(pair->upstream, &QTcpSocket::connected, this, [this, pair] {
            if (!m_silent)
                pass(pair, pair->client);
        });
        // A peer that closes ends the pair, unless the path is silent: then
        // the other end learns nothing, as on a dead path.
        connect(client, &QTcpSocket::disconnected, this, [this, pair] {
            if (!m_silent)
                closePair(pair);
        });
        connect(pair->upstream, &QTcpSocket::disconnected, this, [this, pair] {
            if (!m_silent)
                closePair(pair);
        });
        pair->upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
    }
}

void SilentTcpForwarder::pass(Pair *pair, QTcpSocket *from)
{
    if (!m_pairs.contains(pair) || !pair->client || !pair->upstream)
        return;
    const bool toUpstream = from == pair->client;
    QTcpSocket *to = toUpstream ? pair->upstream.data() : pair->client.data();
    if (m_silent) {
        // Read out even when dropping, so each new arrival raises readyRead again.
        const QByteArray bytes = from->readAll();
        if (m_mode == SilenceMode::Hold || pair->openedDuringSilence)
            (toUpstream ? pair->heldToUpstream : pair->heldToClient).append(bytes);
        return;
    }
    if (to->state() != QAbstractSocket::ConnectedState)
        return; // read once the upstream connection is up
    const QByteArray bytes = from->readAll();
    // Only bytes actually sent to a client restart the timer.
    if (!toUpstream && !bytes.isEmpty())
        m_lastToClient.start();
    to->write(bytes);
}

void SilentTcpForwarder::flushHeld(Pair *pair)
{
    if (pair->upstream && pair->upstream->state() == QAbstractSocket::ConnectedState
        && !pair->heldToUpstream.isEmpty()) {
        pair->upstream->write(pair->heldToUpstream);
        pair->heldToUpstream.clear();
    }
    if (pair->client && pair->client->state() == QAbstractSocket::ConnectedState
        && !pair->heldToClient.isEmpty()) {
        m_lastToClient.start();
        pair->client->write(pair->heldToClient);
        pair->heldToClient.clear();
    }
    // A side that closed during the silence is closed on the other side now.
    if (!pair->client || pair->client->state() == QAbstractSocket::UnconnectedState
        || !pair->upstream || pair->upstream->state() == QAbstractSocket::UnconnectedState)
        closePair(pair);
}

void SilentTcpForwarder::closePair(Pair *pair)
{
    // Already removed means already closed: a second call does nothing.
    if (!m_pairs.removeOne(pair))
        return;
    for (const QPointer<QTcpSocket> &socket : {pair->client, pair->upstream}) {
        if (!socket)
            continue;
        // Disconnected first, so the disconnected signal that abort() may raise does not reach the
        // lambdas.
        socket->disconnect(this);
        socket->abort();
        // deleteLater, since closePair() can run inside a signal of this very socket.
        socket->deleteLater();
    }
    delete pair;
}
