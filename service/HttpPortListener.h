#pragma once

#include <QByteArray>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// The HTTP port's listener. Each connection goes to the HTTP server, except a
// WebSocket upgrade on one path, which is handed on as a raw socket before
// anything has read from it there: so that path's connections can live on a
// thread of their own, sockets and all.
class HttpPortListener : public QTcpServer
{
    Q_OBJECT

public:
    // Takes the unparented socket of an upgrade on the path; the request is
    // still in it, unread. It is called from the event loop, with none of the
    // socket's own work under way, so it may move the socket to another thread.
    using Divert = std::function<void(QTcpSocket *socket)>;

    HttpPortListener(QByteArray path, Divert divert, QObject *parent = nullptr);

    // Whether the request head (request line and headers) asks to upgrade
    // the path to a WebSocket.
    static bool isWebSocketUpgrade(const QByteArray &head, const QByteArray &path);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void route(QTcpSocket *socket);

    QByteArray m_path;
    Divert m_divert;
};
