/*
 * Maps paths on the HTTP server to WebSocket handlers. add registers a handler and an HTTP route,
 * and each upgraded connection the server reports is handed, unparented, to the handler for its
 * request path. listen instead opens a separate WebSocket server on its own port for a single
 * handler.
 */
#include "WebSocketRoutes.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QWebSocket>
#include <QWebSocketServer>

WebSocketRoutes::WebSocketRoutes(QHttpServer &server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
    connect(&server, &QAbstractHttpServer::newWebSocketConnection, this, &WebSocketRoutes::takePending);
}

void WebSocketRoutes::add(const QString &path, Handler handler)
{
    m_handlers.insert(path, std::move(handler));
    // Plain requests to the path get 426 Upgrade Required. A request whose Upgrade header equals
    // websocket, compared case-insensitively, gets no answer from this route.
    m_server.route(path, [](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        if (request.value(QByteArrayLiteral("upgrade")).compare(QByteArrayLiteral("websocket"),
                                                               Qt::CaseInsensitive) == 0)
            return;
        responder.write(QHttpServerResponder::StatusCode::UpgradeRequired);
    });
}

void WebSocketRoutes::takePending()
{
    while (m_server.hasPendingWebSocketConnections()) {
        QWebSocket *socket = m_server.nextPendingWebSocketConnection().release();
        if (!socket)
            continue;
        // The socket is unparented so that the handler takes over its lifetime.
        socket->setParent(nullptr);
        const auto handler = m_handlers.constFind(socket->requestUrl().path());
        // A path with no handler, or an empty one, is closed as a policy violation and deleted
        // later.
        if (handler == m_handlers.constEnd() || !*handler) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        (*handler)(socket);
    }
}

std::unique_ptr<QWebSocketServer> WebSocketRoutes::listen(const QHostAddress &host, quint16 port, const QString &what,
                                                          Handler handler, QString *errorText)
{
    auto server = std::make_unique<QWebSocketServer>(QStringLiteral("vantiko-devservice"), QWebSocketServer::NonSecureMode);
    // On failure, errorText names what, host, port and the server's error, and null is returned.
    if (!server->listen(host, port)) {
        *errorText = QStringLiteral("cannot listen for %1 on %2:%3: %4")
                         .arg(what, host.toString())
                         .arg(port)
                         .arg(server->errorString());
        return nullptr;
    }
    QWebSocketServer *raw = server.get();
    // The connection uses raw as its context, so it ends with the server; every pending connection
    // is passed to the handler in turn.
    QObject::connect(raw, &QWebSocketServer::newConnection, raw, [raw, handler = std::move(handler)] {
        while (raw->hasPendingConnections())
            handler(raw->nextPendingConnection());
    });
    return server;
}
