#include "kits/rtc/wire/RtcMediaWriter.h"

#include <QLoggingCategory>
#include <QWebSocket>
#include <QtEndian>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

Q_LOGGING_CATEGORY(lcMediaWriter, "vantiko.rtc.media")

RtcMediaWriter::RtcMediaWriter(QWebSocket *socket)
    : QObject(socket)
    , m_socket(socket)
{
    m_clock.start();
    m_pace.setSingleShot(true);
    m_pace.setTimerType(Qt::PreciseTimer);
    connect(&m_pace, &QTimer::timeout, this, &RtcMediaWriter::flush);
    connect(&m_probe, &QTimer::timeout, this, [this] {
        if (m_clock.elapsed() - m_lastPictureMs < kProbeAfterPictureMs)
            ping();
    });
    m_probe.start(kProbeIntervalMs);
    connect(socket, &QWebSocket::bytesWritten, this, &RtcMediaWriter::flush);
    connect(socket, &QWebSocket::pong, this, [this](quint64, const QByteArray &payload) { onPong(payload); });
    if (socket->state() == QAbstractSocket::ConnectedState)
        limitOwnTcpSocket();
    else
        connect(socket, &QWebSocket::connected, this, &RtcMediaWriter::limitOwnTcpSocket);
}

void RtcMediaWriter::limitUnsent(QAbstractSocket &tcp)
{
    const int lowWater = kUnsentLowWater;
    if (tcp.socketDescriptor() < 0
        || ::setsockopt(int(tcp.socketDescriptor()), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &lowWater, sizeof lowWater) != 0)
        qCWarning(lcMediaWriter) << "cannot limit the unsent bytes of a media connection";
    QObject::connect(&tcp, &QIODevice::readyRead, &tcp, [&tcp] {
        if (tcp.bytesToWrite() <= kMaxSocketBacklog)
            return;
        qCWarning(lcMediaWriter) << "a media connection that does not read is cut with" << tcp.bytesToWrite()
                                 << "bytes unsent";
        tcp.abort();
    });
}

// The WebSocket has no socket options of its own; the TCP socket it opened is
// its child.
void RtcMediaWriter::limitOwnTcpSocket()
{
    if (auto *tcp = m_socket->findChild<QAbstractSocket *>())
        limitUnsent(*tcp);
}

void RtcMediaWriter::sendSound(const QByteArray &message)
{
    m_queue.pushSound(message, m_clock.elapsed());
    flush();
}

void RtcMediaWriter::sendPicture(const RtcMediaPacket &picture)
{
    m_queue.pushPicture(picture);
    flush();
}

void RtcMediaWriter::sendText(const QString &text)
{
    m_queue.pushText(text, m_clock.elapsed());
    flush();
}

void RtcMediaWriter::dropPicturesOf(quint64 uid)
{
    m_queue.dropPicturesOf(uid);
}

void RtcMediaWriter::clear()
{
    m_queue.clear();
    m_pace.stop();
}

qsizetype RtcMediaWriter::unsentBytes() const
{
    return m_queue.bytes() + m_socket->bytesToWrite();
}

void RtcMediaWriter::flush()
{
    while (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() == 0) {
        const qint64 now = m_clock.elapsed();
        if (std::optional<RtcSendQueue::Message> message = m_queue.takeInOrder(now)) {
            if (message->text)
                m_socket->sendTextMessage(QString::fromUtf8(message->bytes));
            else
                m_socket->sendBinaryMessage(message->bytes);
            continue;
        }
        if (m_queue.pictures() == 0)
            return;
        if (!m_pacer.mayWrite(now)) {
            m_pacer.noteHeldBack();
            m_pace.start(int(m_pacer.msUntilAllowed(now)));
            return;
        }
        const std::optional<QByteArray> piece = m_queue.takePicturePiece(m_pacer.pieceBytes());
        m_pacer.wrote(piece->size(), now);
        m_lastPictureMs = now;
        m_socket->sendBinaryMessage(*piece);
    }
}

void RtcMediaWriter::ping()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray stamp(sizeof(qint64), Qt::Uninitialized);
    qToBigEndian<qint64>(m_clock.elapsed(), stamp.data());
    m_socket->ping(stamp);
}

void RtcMediaWriter::onPong(const QByteArray &payload)
{
    if (payload.size() != sizeof(qint64))
        return;
    const qint64 now = m_clock.elapsed();
    const qint64 sentAt = qFromBigEndian<qint64>(payload.constData());
    if (sentAt < 0 || sentAt > now)
        return;
    m_roundTripMs = now - sentAt;
    m_pacer.noteRoundTrip(m_roundTripMs, now);
}
