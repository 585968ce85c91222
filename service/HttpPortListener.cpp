#include "HttpPortListener.h"

#include <QTcpSocket>

namespace {

// A longer head goes to the HTTP server, which judges it.
constexpr qint64 kMaxHeadBytes = 16 * 1024;

} // namespace

HttpPortListener::HttpPortListener(QByteArray path, Divert divert, QObject *parent)
    : QTcpServer(parent)
    , m_path(std::move(path))
    , m_divert(std::move(divert))
{
}

bool HttpPortListener::isWebSocketUpgrade(const QByteArray &head, const QByteArray &path)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    if (request.size() != 3 || request.at(0) != "GET" || request.at(1).split('?').value(0) != path)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "upgrade")
            return line.mid(colon + 1).trimmed().toLower() == "websocket";
    }
    return false;
}

void HttpPortListener::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { route(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [socket] { socket->deleteLater(); });
}

void HttpPortListener::route(QTcpSocket *socket)
{
    const QByteArray head = socket->peek(kMaxHeadBytes);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0 && head.size() < kMaxHeadBytes)
        return; // the rest of the head is on its way
    socket->disconnect(this);
    if (end >= 0 && isWebSocketUpgrade(head.left(end), m_path)) {
        // Handed on from the event loop, not from within the socket's
        // readyRead: a socket moved to another thread while it is still
        // emitting readyRead here stays marked as emitting it, and there it
        // would not announce what the peer sends next.
        QMetaObject::invokeMethod(this, [this, socket] {
            socket->setParent(nullptr);
            m_divert(socket);
        }, Qt::QueuedConnection);
        return;
    }
    addPendingConnection(socket);
    emit newConnection();
    // What was peeked is still buffered; the HTTP server reads when told so.
    emit socket->readyRead();
}
