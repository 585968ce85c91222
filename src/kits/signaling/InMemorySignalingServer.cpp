/*
 * Connects a SignalingHub on the server's thread to client transports on other threads, using only
 * queued calls. Each transport owns a shared Link. Calls from the transport to the server (open →
 * accept, sendText → receive, close or destruction → release) are queued onto the server behind a
 * QPointer check. Calls from the server to the transport (deliver, close, opened, closed) go
 * through Link::post, which does nothing once detach has cleared the transport. m_links maps the
 * hub's connection ids to links so drop() can find an account's connection; a connection of 0
 * marks a link that is not connected.
 */
#include "kits/signaling/InMemorySignalingServer.h"

// Both ends of one in-process connection. The server's end is its hub peer;
// the client's end is a transport that may go away at any time, so the server
// reaches it only under the lock.
class InMemorySignalingServer::Link : public SignalingHub::Peer
{
public:
    void deliver(const QByteArray &frame) override
    {
        // The frame reaches the client as textReceived, on the transport's thread.
        post([frame](InMemorySignalingTransport *transport) { emit transport->textReceived(frame); });
    }
    void close() override
    {
        // Removes the link from the map without calling the hub, and zeroes connection so that a
        // later receive or release does nothing.
        if (server)
            server->m_links.remove(std::exchange(connection, 0));
        post([](InMemorySignalingTransport *transport) { emit transport->closed(); });
    }

    // Queues the call to the client's end, unless it is gone.
    void post(std::function<void(InMemorySignalingTransport *)> call)
    {
        QMutexLocker lock(&mutex);
        // The transport is gone, so the call is dropped.
        if (!transport)
            return;
        // The transport is the context object: if it is deleted before the call runs, the queued
        // call is discarded.
        QMetaObject::invokeMethod(
            transport, [transport = transport, call = std::move(call)] { call(transport); }, Qt::QueuedConnection);
    }
    void detach()
    {
        QMutexLocker lock(&mutex);
        transport = nullptr;
    }

    QMutex mutex;
    InMemorySignalingTransport *transport = nullptr; // guarded by mutex
    InMemorySignalingServer *server = nullptr;        // server thread only
    SignalingHub::ConnectionId connection = 0;        // server thread only
};

InMemorySignalingServer::InMemorySignalingServer(SignalingHub::Policy policy, QObject *parent)
    : QObject(parent)
    , m_hub(std::move(policy))
{
}

InMemorySignalingServer::~InMemorySignalingServer()
{
    // From here on, no link posts to its transport.
    for (const auto &link : std::as_const(m_links))
        link->detach();
}

bool InMemorySignalingServer::drop(const QString &account)
{
    // Gives a null pointer when no link is stored under the account's connection id.
    const auto link = m_links.value(m_hub.connectionOf(account));
    if (!link)
        return false;
    // The hub forgets the connection before the client hears closed, just as it would after a lost
    // network.
    release(link);
    link->post([](InMemorySignalingTransport *transport) { emit transport->closed(); });
    return true;
}

SignalingTransportFactory InMemorySignalingServer::transportFactory()
{
    // A transport made after the server is gone gets a null server, and its open() reports closed.
    return [server = QPointer<InMemorySignalingServer>(this)] {
        return std::make_unique<InMemorySignalingTransport>(server.data());
    };
}

void InMemorySignalingServer::accept(const std::shared_ptr<Link> &link)
{
    // The transport gets closed without opened, as a failed connect would give.
    if (!m_reachable) {
        link->post([](InMemorySignalingTransport *transport) { emit transport->closed(); });
        return;
    }
    link->server = this;
    // The hub assigns the connection id, which then keys m_links.
    link->connection = m_hub.connect(link.get());
    m_links.insert(link->connection, link);
    link->post([](InMemorySignalingTransport *transport) { emit transport->opened(); });
}

void InMemorySignalingServer::receive(const std::shared_ptr<Link> &link, const QByteArray &frame)
{
    // Frames from a released link are ignored.
    if (link->connection)
        m_hub.receiveText(link->connection, frame);
}

void InMemorySignalingServer::release(const std::shared_ptr<Link> &link)
{
    // The link was never accepted or has already been released.
    if (!link->connection)
        return;
    m_links.remove(link->connection);
    m_hub.disconnect(std::exchange(link->connection, 0));
}

InMemorySignalingTransport::InMemorySignalingTransport(InMemorySignalingServer *server)
    : m_server(server)
    , m_link(std::make_shared<InMemorySignalingServer::Link>())
{
    // The link reaches this transport until detach() clears it.
    m_link->transport = this;
}

InMemorySignalingTransport::~InMemorySignalingTransport()
{
    // Destruction takes the same path as close().
    disconnectFromServer();
}

void InMemorySignalingTransport::open()
{
    if (!m_server) {
        // The failure is queued so closed arrives after open() has returned, as it would from a
        // socket.
        QMetaObject::invokeMethod(this, &SignalingTransport::closed, Qt::QueuedConnection);
        return;
    }
    // The server may be deleted before this queued call runs, so the pointer is checked again
    // there.
    QMetaObject::invokeMethod(m_server, [server = m_server, link = m_link] {
        if (server)
            server->accept(link);
    }, Qt::QueuedConnection);
}

void InMemorySignalingTransport::sendText(const QByteArray &frame)
{
    if (m_server)
        QMetaObject::invokeMethod(m_server, [server = m_server, link = m_link, frame] {
            if (server)
                server->receive(link, frame);
        }, Qt::QueuedConnection);
}

void InMemorySignalingTransport::close()
{
    disconnectFromServer();
    // The transport deletes itself, so the caller must not keep owning it.
    deleteLater();
}

void InMemorySignalingTransport::disconnectFromServer()
{
    // Detaching first keeps calls the server posts afterwards from reaching this object once it is
    // destroyed.
    m_link->detach();
    if (m_server)
        QMetaObject::invokeMethod(m_server, [server = m_server, link = m_link] {
            if (server)
                server->release(link);
        }, Qt::QueuedConnection);
}
