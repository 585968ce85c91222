/*
 * Connects WebSocket clients to the signaling hub. accept wraps each socket in a SocketPeer
 * registered under a hub connection id and feeds its messages to the hub; forget removes it when
 * the socket disconnects. The hub's policy checks tokens and seeded membership. A ping timer
 * drives checkLiveness, and loopback control routes report the hub's state and force a drop.
 */
#include "signaling/SignalingService.h"

#include "ServiceState.h"
#include "WebSocketRoutes.h"
#include "kits/signaling/rules/SignalingProtocol.h"
#include "signaling/SignalingKey.h"

#include <QElapsedTimer>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QWebSocket>
#include <cstdio>

namespace {

bool isParticipant(const Lesson &lesson, quint64 account)
{
    return lesson.teacher.agoraUid == account || lesson.courseConsultant.agoraUid == account
           || lesson.classTeacher.agoraUid == account;
}

// The student is found through the lesson's phone number; the other three participants match by
// uid.
bool isMember(const SeedData &seed, const Lesson &lesson, quint64 account)
{
    const Account *student = seed.accountByPhone(lesson.studentPhone);
    return (student && student->agoraUid == account) || isParticipant(lesson, account);
}

SignalingHub::Policy policyOf(const ServiceState &state)
{
    SignalingHub::Policy policy;
    // appId and token must both match. Then the uid must be a member of some lesson or any seeded
    // account.
    policy.acceptLogin = [&state](const SignalingHub::LoginRequest &request) {
        if (request.appId != state.options.appId
            || request.token != SignalingKey::forAccount(state.signalingSecret, request.uid))
            return false;
        for (const Lesson &lesson : state.seed.lessons())
            if (isMember(state.seed, lesson, request.uid))
                return true;
        for (const Account &account : state.seed.accounts())
            if (account.agoraUid == request.uid)
                return true;
        return false;
    };
    policy.mayJoin = [&state](const QString &account, const QString &channel) {
        bool isNumber = false;
        // An account that does not parse as an unsigned number may not join anything.
        const quint64 id = account.toULongLong(&isNumber);
        if (!isNumber)
            return false;
        for (const Lesson &lesson : state.seed.lessons())
            if (lesson.signallingChannelId == channel && isMember(state.seed, lesson, id))
                return true;
        return false;
    };
    return policy;
}

void logLine(const QString &text)
{
    std::fprintf(stderr, "signaling: %s\n", qPrintable(text));
}

} // namespace

// One WebSocket as the hub sees it. Owned by the service; the socket goes with it.
class SignalingService::SocketPeer : public SignalingHub::Peer
{
public:
    explicit SocketPeer(QWebSocket *socket) : socket(socket) { heard.start(); }
    // The socket is deleted later, after the event now being handled.
    ~SocketPeer() override { socket->deleteLater(); }

    void deliver(const QByteArray &frame) override { socket->sendTextMessage(QString::fromUtf8(frame)); }
    // Queued: closing may report the disconnection at once, which deletes this peer.
    void close() override
    {
        QMetaObject::invokeMethod(socket, [socket = socket] { socket->close(); }, Qt::QueuedConnection);
    }

    QWebSocket *socket;
    QElapsedTimer heard; // since the peer was last heard from
};

SignalingService::SignalingService(ServiceState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_hub(policyOf(state))
{
    m_pingTimer.setInterval(SignalingProtocol::kPingIntervalMs);
    connect(&m_pingTimer, &QTimer::timeout, this, &SignalingService::checkLiveness);
    m_pingTimer.start();
}

SignalingService::~SignalingService()
{
    for (SocketPeer *peer : std::as_const(m_peers)) {
        // Signals are cut first, so the socket's disconnection cannot reach forget while the
        // service is being destroyed.
        peer->socket->disconnect(this);
        delete peer;
    }
}

void SignalingService::install(QHttpServer &server, WebSocketRoutes &webSockets)
{
    webSockets.add(QStringLiteral("/signaling"), [this](QWebSocket *socket) { accept(socket); });
    server.route("/__control/signaling/<arg>", [this](const QString &command, const QHttpServerRequest &request) {
        if (!request.remoteAddress().isLoopback())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden);
        return control(command, request);
    });
}

bool SignalingService::listen(const QHostAddress &host, quint16 port, quint16 httpPort, QString *errorText)
{
    // When signaling shares the HTTP port, sockets arrive through the route added in install and
    // no server is started. Two zero ports still start a separate server, whose chosen port is
    // recorded.
    if (port == httpPort && port != 0) {
        m_port = httpPort;
        return true;
    }
    m_ownServer = WebSocketRoutes::listen(host, port, QStringLiteral("signaling"),
                                          [this](QWebSocket *socket) { accept(socket); }, errorText);
    if (!m_ownServer)
        return false;
    m_port = m_ownServer->serverPort();
    return true;
}

bool SignalingService::drop(const QString &account)
{
    // An account without an open socket gives null here and "dropped" false.
    SocketPeer *peer = m_peers.value(m_hub.connectionOf(account));
    if (!peer)
        return false;
    // Aborting reports the disconnection at once, and forget removes the peer.
    peer->socket->abort();
    return true;
}

void SignalingService::accept(QWebSocket *socket)
{
    if (!socket)
        return;
    // The peer owns the socket from here on and deletes it in its destructor.
    socket->setParent(nullptr);
    // Incoming messages and frames over kMaxFrameBytes are refused by the socket itself.
    socket->setMaxAllowedIncomingMessageSize(SignalingProtocol::kMaxFrameBytes);
    socket->setMaxAllowedIncomingFrameSize(SignalingProtocol::kMaxFrameBytes);
    auto *peer = new SocketPeer(socket);
    const SignalingHub::ConnectionId id = m_hub.connect(peer);
    m_peers.insert(id, peer);
    logLine(QStringLiteral("connection %1 from %2:%3").arg(id).arg(socket->peerAddress().toString()).arg(socket->peerPort()));

    // Every message or pong restarts the silence timer that checkLiveness reads.
    connect(socket, &QWebSocket::textMessageReceived, this, [this, id, peer](const QString &text) {
        peer->heard.restart();
        m_hub.receiveText(id, text.toUtf8());
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, id, peer] {
        peer->heard.restart();
        m_hub.receiveBinary(id);
    });
    connect(socket, &QWebSocket::pong, this, [peer] { peer->heard.restart(); });
    connect(socket, &QWebSocket::disconnected, this, [this, id] { forget(id); });
}

void SignalingService::forget(SignalingHub::ConnectionId id)
{
    // Taking the peer out makes a repeated disconnection a no-op.
    SocketPeer *peer = m_peers.take(id);
    if (!peer)
        return;
    const QString account = m_hub.accountOf(id);
    m_hub.disconnect(id);
    // The lambdas capture the peer, so they are cut before it is deleted.
    peer->socket->disconnect(this);
    logLine(QStringLiteral("connection %1 closed%2").arg(id).arg(account.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(account)));
    delete peer;
}

void SignalingService::checkLiveness()
{
    // Aborting reports the disconnection at once, which changes m_peers.
    QList<QWebSocket *> dead;
    for (SocketPeer *peer : std::as_const(m_peers)) {
        // A peer silent for longer than kDeadPeerMs is aborted; every other peer is pinged, and
        // its pong restarts heard.
        if (peer->heard.elapsed() > SignalingProtocol::kDeadPeerMs)
            dead.append(peer->socket);
        else
            peer->socket->ping();
    }
    for (QWebSocket *socket : dead)
        socket->abort();
}

QHttpServerResponse SignalingService::control(const QString &command, const QHttpServerRequest &request)
{
    if (command == u"state")
        return m_hub.state();
    if (command == u"drop") {
        const QString account = request.query().queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded);
        return QJsonObject{{QStringLiteral("dropped"), drop(account)}};
    }
    return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
}
