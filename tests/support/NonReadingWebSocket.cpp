/*
 * Speaks just enough of the WebSocket protocol by hand to open a connection from either side, then
 * writes frames without ever reading again. open() connects as a client and accept() adopts a
 * server-side socket; both shrink the receive buffers with stopReading() before any byte arrives,
 * then read the handshake with readHandshake(), which takes bytes one by one only up to the blank
 * line that ends the headers. writeFrame() builds each frame in one buffer and masks it only when
 * m_masked is set, which open() sets and accept() clears.
 */
#include "NonReadingWebSocket.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>

#include <sys/socket.h>

namespace {

constexpr int kSmallReceiveBuffer = 4096;

QByteArray acceptKey(const QByteArray &key)
{
    // The SHA-1 of the client's key joined to the protocol's fixed suffix, in Base64, is the
    // accept value the client checks against the key it sent.
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

} // namespace

bool NonReadingWebSocket::open(const QUrl &url)
{
    m_socket = std::make_unique<QTcpSocket>();
    m_masked = true;
    m_socket->connectToHost(url.host(), quint16(url.port()));
    if (!waitUntil([this] { return m_socket->state() == QAbstractSocket::ConnectedState; }))
        return false;
    // Done before the request goes out, so the small buffers are in place before the server can
    // send anything.
    stopReading();
    QByteArray key(16, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(key.data()), 4);
    m_socket->write("GET " + url.path().toUtf8() + " HTTP/1.1\r\nHost: " + url.host().toUtf8() + ':'
                    + QByteArray::number(url.port()) + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    + "Sec-WebSocket-Key: " + key.toBase64() + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QByteArray head;
    return readHandshake(&head) && head.startsWith("HTTP/1.1 101");
}

bool NonReadingWebSocket::accept(QTcpSocket *socket)
{
    m_socket.reset(socket);
    // Detached from the server that made it, so that only m_socket deletes it.
    m_socket->setParent(nullptr);
    m_masked = false;
    stopReading();
    QByteArray head;
    if (!readHandshake(&head))
        return false;
    static const QRegularExpression keyLine(QStringLiteral("Sec-WebSocket-Key: *([^\\r]+)\\r"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch key = keyLine.match(QString::fromLatin1(head));
    if (!key.hasMatch())
        return false;
    m_socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Accept: " + acceptKey(key.captured(1).toLatin1()) + "\r\n\r\n");
    return true;
}

bool NonReadingWebSocket::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

// The handshake is read a byte at a time, so that nothing after it is read.
bool NonReadingWebSocket::readHandshake(QByteArray *head)
{
    return waitUntil([&] {
        char byte = 0;
        while (!head->endsWith("\r\n\r\n") && m_socket->getChar(&byte))
            head->append(byte);
        return head->endsWith("\r\n\r\n");
    });
}

void NonReadingWebSocket::stopReading()
{
    const int size = kSmallReceiveBuffer;
    ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    m_socket->setReadBufferSize(kSmallReceiveBuffer);
}

void NonReadingWebSocket::writeFrame(quint8 opcode, const QByteArray &payload)
{
    QByteArray frame(1, char(0x80 | opcode));
    const char mask = m_masked ? char(0x80) : char(0);
    if (payload.size() < 126) {
        // Example: a 125-byte ping fits the 7-bit length, so the second byte is the mask bit plus
        // 125.
        frame.append(char(mask | payload.size()));
    } else if (payload.size() < 65536) {
        frame.append(char(mask | 126));
        frame.append(2, '\0');
        // A 200-byte payload gives byte 126 and then 0x00C8 in the two bytes after the opcode and
        // length bytes, hence the offset of 2.
        qToBigEndian<quint16>(quint16(payload.size()), frame.data() + 2);
    } else {
        frame.append(char(mask | 127));
        frame.append(8, '\0');
        qToBigEndian<quint64>(quint64(payload.size()), frame.data() + 2);
    }
    // A mask of zeros leaves the payload as it is.
    if (m_masked)
        frame.append(4, '\0');
    m_socket->write(frame + payload);
}
