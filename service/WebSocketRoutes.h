#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QHostAddress;
class QHttpServer;
class QWebSocket;
class QWebSocketServer;

// WebSocket paths on the HTTP port. QHttpServer hands an upgrade on to its
// WebSocket queue only when a route on the request's path takes the responder
// and writes nothing; the queue itself is shared by every path, so one
// dispatcher takes each connection and gives it to the handler of its path.
// A plain HTTP request on such a path is answered 426.
class WebSocketRoutes : public QObject
{
    Q_OBJECT

public:
    // The handler owns the socket it is given.
    using Handler = std::function<void(QWebSocket *socket)>;

    explicit WebSocketRoutes(QHttpServer &server, QObject *parent = nullptr);
    // Without a handler, the path's plain requests are still answered 426
    // and its upgrades refused (they are taken before the HTTP server).
    void add(const QString &path, Handler handler);

    // A WebSocket server on a port of its own (0 picks one) that hands every
    // connection, whatever its path, to the handler; nothing when it cannot
    // listen, with the reason (naming `what`) in errorText.
    static std::unique_ptr<QWebSocketServer> listen(const QHostAddress &host, quint16 port, const QString &what,
                                                    Handler handler, QString *errorText);

private:
    void takePending();

    QHttpServer &m_server;
    QHash<QString, Handler> m_handlers;
};
