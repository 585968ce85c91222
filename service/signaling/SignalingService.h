#pragma once

#include "kits/signaling/rules/SignalingHub.h"

#include <QHash>
#include <QHostAddress>
#include <QHttpServerResponse>
#include <QObject>
#include <QTimer>
#include <QWebSocketServer>

#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QWebSocket;
class WebSocketRoutes;
struct ServiceState;

// The service's signaling: a WebSocket at /signaling on the HTTP port (or on a
// port of its own), feeding the channel rules. Logins are checked against the
// seed: the account is the decimal id of a seeded student or lesson
// participant, the token the one the room answer gives it, the application id
// the service's; joins only into a lesson of that account.
class SignalingService : public QObject
{
    Q_OBJECT

public:
    explicit SignalingService(ServiceState &state, QObject *parent = nullptr);
    ~SignalingService() override;

    // The /signaling route and the control commands signaling/drop and
    // signaling/state. Installed before the general control routes.
    void install(QHttpServer &server, WebSocketRoutes &webSockets);
    // Listens on its own port when it differs from the HTTP port; 0 picks one.
    bool listen(const QHostAddress &host, quint16 port, quint16 httpPort, QString *errorText);
    quint16 port() const { return m_port; }

    SignalingHub &hub() { return m_hub; }
    // Cuts the account's connection without a closing handshake.
    bool drop(const QString &account);

private:
    class SocketPeer;

    void accept(QWebSocket *socket);
    void forget(SignalingHub::ConnectionId id);
    void checkLiveness();
    QHttpServerResponse control(const QString &command, const QHttpServerRequest &request);

    ServiceState &m_state;
    SignalingHub m_hub;
    std::unique_ptr<QWebSocketServer> m_ownServer;
    QHash<SignalingHub::ConnectionId, SocketPeer *> m_peers;
    QTimer m_pingTimer;
    quint16 m_port = 0;
};
