#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The service's channel rules, free of sockets: logins, channels, presence and
// message delivery between connections. A transport (a WebSocket server, or an
// in-process link) hands every received frame to it and gives it a Peer through
// which it answers. All calls come from one thread.
class SignalingHub
{
public:
    using ConnectionId = quint64;

    // One connected client as the hub sees it.
    class Peer
    {
    public:
        virtual ~Peer() = default;
        // Sends one text frame to the client.
        virtual void deliver(const QByteArray &frame) = 0;
        // Ends the connection. The hub has already forgotten it.
        virtual void close() = 0;
    };

    struct LoginRequest
    {
        QString appId;
        QString account;
        quint32 uid = 0;
        QString token;
    };

    // What the hub accepts; both must be set before the first frame.
    struct Policy
    {
        std::function<bool(const LoginRequest &)> acceptLogin;
        std::function<bool(const QString &account, const QString &channel)> mayJoin;
    };

    explicit SignalingHub(Policy policy) : m_policy(std::move(policy)) {}

    // A new connection; the peer must outlive it (until close() or disconnect()).
    ConnectionId connect(Peer *peer);
    void receiveText(ConnectionId connection, const QByteArray &frame);
    // Binary frames carry nothing the hub knows: answered with an error.
    void receiveBinary(ConnectionId connection);
    // The connection is gone: it leaves every channel. Unknown ids are ignored.
    void disconnect(ConnectionId connection);

    // The connection an account is logged in on, or 0.
    ConnectionId connectionOf(const QString &account) const;
    QString accountOf(ConnectionId connection) const;
    QStringList members(const QString &channel) const;
    // {"accounts": [{"account", "channels"}], "channels": {name: [accounts]}}.
    QJsonObject state() const;

private:
    struct Connection
    {
        Peer *peer = nullptr;
        QString account; // empty until logged in
        QStringList channels;
    };

    void handle(ConnectionId id, const QJsonObject &frame);
    void login(ConnectionId id, const QJsonObject &frame);
    void join(ConnectionId id, const QJsonObject &frame);
    void leave(ConnectionId id, const QJsonObject &frame);
    void sendToChannel(ConnectionId id, const QJsonObject &frame);
    void sendInstant(ConnectionId id, const QJsonObject &frame);
    void logout(ConnectionId id, const QJsonObject &frame);

    void leaveChannel(ConnectionId id, const QString &channel);
    void leaveAll(ConnectionId id);
    void send(ConnectionId id, const QJsonObject &frame);
    void answer(ConnectionId id, const QJsonObject &request, QLatin1StringView op, const QJsonObject &extra = {});
    void fail(ConnectionId id, const QJsonObject &request, QLatin1StringView op, int code);
    void reportBadFrame(ConnectionId id, const QString &reason);
    void drop(ConnectionId id);

    Policy m_policy;
    ConnectionId m_nextId = 1;
    QHash<ConnectionId, Connection> m_connections;
    QHash<QString, ConnectionId> m_accounts;
    QHash<QString, QStringList> m_channels; // members in the order they joined
};
