#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

// One end of a WebSocket connection written by hand, which reads nothing
// after the handshake: what the other end writes piles up on the way, as
// with a peer that pings without reading. Its receive buffer is kept small,
// so the pile reaches the other end's own buffer soon. Frames go out whole,
// masked when this end is the client.
class NonReadingWebSocket
{
public:
    // Connects as a client and completes the handshake; false when it could not.
    bool open(const QUrl &url);
    // Takes a connection that a server accepted, reads its handshake and
    // answers it; false when it could not.
    bool accept(QTcpSocket *socket);

    void sendText(const QByteArray &utf8) { writeFrame(0x1, utf8); }
    void sendBinary(const QByteArray &data) { writeFrame(0x2, data); }
    // A ping with the largest payload a ping may carry (125 bytes).
    void ping() { writeFrame(0x9, QByteArray(125, 'p')); }

    // Bytes written but not yet taken by the system.
    qint64 bytesToWrite() const { return m_socket ? m_socket->bytesToWrite() : 0; }
    // False once the other end closed or reset the connection, which a
    // socket that does not read learns as it writes.
    bool isOpen() const;

private:
    bool readHandshake(QByteArray *head);
    void stopReading();
    void writeFrame(quint8 opcode, const QByteArray &payload);

    std::unique_ptr<QTcpSocket> m_socket;
    bool m_masked = false;
};
