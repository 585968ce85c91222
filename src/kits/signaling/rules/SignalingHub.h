#pragma once

#include "SignalingProtocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

// The service's channel rules, free of sockets: logins, sessions, channels,
// presence and message delivery between connections. Every frame to a logged-in
// client is numbered and kept until the client acknowledges it, so that a
// client that lost its connection resumes its session and gets what it missed.
// A transport (a WebSocket server, or an in-process link) hands every received
// frame to it and gives it a Peer through which it answers. All calls come from
// one thread.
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

    // What the hub accepts; both functions must be set before the first frame.
    struct Policy
    {
        std::function<bool(const LoginRequest &)> acceptLogin;
        std::function<bool(const QString &account, const QString &channel)> mayJoin;
        // How long a session whose connection is lost waits to be resumed.
        int sessionGraceMs = SignalingProtocol::kSessionGraceMs;
        // How long a connected client may leave more than kMaxUnackedFrames
        // frames unacknowledged before its session ends.
        int unackedFramesPatienceMs = SignalingProtocol::kUnackedFramesPatienceMs;
    };

    explicit SignalingHub(Policy policy) : m_policy(std::move(policy)) { m_clock.start(); }

    // A new connection; the peer must outlive it (until close() or disconnect()).
    ConnectionId connect(Peer *peer);
    void receiveText(ConnectionId connection, const QByteArray &frame);
    // Binary frames carry nothing the hub knows: answered with an error.
    void receiveBinary(ConnectionId connection);
    // The connection is gone. Its session stays in its channels for the grace
    // period, keeping what is sent to it; if no login resumes it by then, it
    // leaves every channel. Unknown ids are ignored.
    void disconnect(ConnectionId connection);

    // The connection an account's session is on, or 0 (none, or lost).
    ConnectionId connectionOf(const QString &account) const;
    QString accountOf(ConnectionId connection) const;
    QStringList members(const QString &channel) const;
    // {"accounts": [{"account", "channels", "connected", "unacked"}], "channels": {name: [accounts]}}.
    QJsonObject state() const;

private:
    struct Connection
    {
        Peer *peer = nullptr;
        QString account; // empty until logged in, and after a logout
    };
    struct Outgoing
    {
        qint64 number = 0;
        QByteArray frame;
        // On m_clock, when last handed to a connection: kNotHandedOut while
        // lost, kHandedOutThisPass until the hub's event loop next runs.
        qint64 deliveredAtMs = kNotHandedOut;
    };
    static constexpr qint64 kNotHandedOut = -1;
    static constexpr qint64 kHandedOutThisPass = -2;
    // A login, from login_ok to logout, a second login of the account or the
    // end of its grace period; it outlives its connections.
    struct Session
    {
        QString token; // names the session in a resuming login
        ConnectionId connection = 0; // 0 while lost
        QStringList channels;
        qint64 received = 0; // the highest frame number of the client's handled
        qint64 nextNumber = 1;
        std::deque<Outgoing> unacked; // sent to the client, in order, not acknowledged yet
        qint64 unackedBytes = 0;
        int losses = 0; // counts lost connections: a grace timer ends only its own loss
        bool overflowed = false;
    };

    void handle(ConnectionId id, const QJsonObject &frame);
    void login(ConnectionId id, const QJsonObject &frame);
    void resume(ConnectionId id, const QString &account, const QJsonObject &frame);
    void answerLogin(ConnectionId id, const QJsonObject &request, const Session &session, bool resumed);
    void join(ConnectionId id, const QJsonObject &frame);
    void leave(ConnectionId id, const QJsonObject &frame);
    void sendToChannel(ConnectionId id, const QJsonObject &frame);
    void sendInstant(ConnectionId id, const QJsonObject &frame);
    void logout(ConnectionId id, const QJsonObject &frame);

    // The session the connection is logged in on, or null.
    Session *sessionOf(ConnectionId id);
    // Looked up in place: a session holds its unacknowledged frames.
    bool inChannel(const QString &account, const QString &channel) const;
    void leaveChannel(const QString &account, const QString &channel);
    // Leaves every channel and forgets the session (not its connection).
    void endSession(const QString &account);
    // Lets go of the session's connection: it is closed, the session kept.
    void detachConnection(Session &session);
    static void acknowledge(Session &session, qint64 ack);
    // Whether the client keeps too much unacknowledged, with the frame in hand.
    bool overflows(const Session &session, qint64 frameBytes) const;
    void handOut(Outgoing &outgoing);
    void stampHandedOut();
    // To a logged-in connection through its session, else as it is.
    void send(ConnectionId id, const QJsonObject &frame);
    // Numbered, kept until acknowledged, and delivered when connected.
    void push(const QString &account, QJsonObject frame);
    void sendUnnumbered(ConnectionId id, const QJsonObject &frame);
    void answer(ConnectionId id, const QJsonObject &request, QLatin1StringView op, const QJsonObject &extra = {});
    void fail(ConnectionId id, const QJsonObject &request, QLatin1StringView op, int code);
    void reportBadFrame(ConnectionId id, const QString &reason);
    void drop(ConnectionId id);

    Policy m_policy;
    ConnectionId m_nextId = 1;
    QHash<ConnectionId, Connection> m_connections;
    QHash<QString, Session> m_sessions; // by account
    QHash<QString, QStringList> m_channels; // members in the order they joined
    QObject m_timers; // context of the hub's timers: they go with the hub
    QElapsedTimer m_clock;
    bool m_stampPending = false;
};
