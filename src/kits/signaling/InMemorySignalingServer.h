#pragma once

#include "kits/signaling/SignalingTransport.h"
#include "kits/signaling/rules/SignalingHub.h"

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

// The channel rules served in-process: the signaling client reaches them
// through InMemorySignalingTransport, with frames crossing threads as they
// would cross a socket. The server works on the thread it was made on.
class InMemorySignalingServer : public QObject
{
    Q_OBJECT

public:
    explicit InMemorySignalingServer(SignalingHub::Policy policy, QObject *parent = nullptr);
    ~InMemorySignalingServer() override;

    SignalingHub &hub() { return m_hub; }
    // While unreachable, connection attempts fail.
    void setReachable(bool reachable) { m_reachable = reachable; }
    // Cuts the account's connection as a lost network would.
    bool drop(const QString &account);
    // A transport to this server, for AgoraAPI.
    SignalingTransportFactory transportFactory();

private:
    friend class InMemorySignalingTransport;
    class Link;

    // Called on the server's thread through queued calls.
    void accept(const std::shared_ptr<Link> &link);
    void receive(const std::shared_ptr<Link> &link, const QByteArray &frame);
    void release(const std::shared_ptr<Link> &link);

    SignalingHub m_hub;
    QHash<SignalingHub::ConnectionId, std::shared_ptr<Link>> m_links;
    std::atomic_bool m_reachable = true;
};

// The client's end of a connection to an InMemorySignalingServer.
class InMemorySignalingTransport : public SignalingTransport
{
    Q_OBJECT

public:
    explicit InMemorySignalingTransport(InMemorySignalingServer *server);
    ~InMemorySignalingTransport() override;

    void open() override;
    void sendText(const QByteArray &frame) override;
    void close() override;

private:
    void disconnectFromServer();

    QPointer<InMemorySignalingServer> m_server;
    std::shared_ptr<InMemorySignalingServer::Link> m_link;
};
