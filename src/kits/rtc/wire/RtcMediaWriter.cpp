/*
 * Paces outgoing media on one WebSocket. flush() hands the socket one message at a time, and only
 * while the socket's buffer is empty. It takes a due stamp first, then whatever the queue
 * releases, then a picture piece if the pacer and the kernel's queue allow it. flush() runs again
 * on every bytesWritten, on the pace timer and after each send, so writing pauses while the socket
 * is behind and resumes when it drains. The stamp timer marks stamps due while pictures flow.
 * onReceived() answers stamps from the far side and feeds the far side's reports into the pacer,
 * while pings measure the round trip on their own.
 */
#include "kits/rtc/wire/RtcMediaWriter.h"

#include <QLoggingCategory>
#include <QWebSocket>
#include <QtEndian>

#include <algorithm>
#include <limits>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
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
    // Runs every kStampIntervalMs, but a stamp falls due only while measuring matters: pictures
    // are queued, one was written within kStampAfterPictureMs, or the link still holds media. It
    // also needs the pacer's interval to have passed since the last stamp. A stamp already due is
    // never replaced.
    connect(&m_stamp, &QTimer::timeout, this, [this] {
        const qint64 now = m_clock.elapsed();
        const bool measuring = m_queue.pictures() > 0 || now - m_lastPictureMs < kStampAfterPictureMs
                               || m_pacer.linkWaitMs(now) > 0;
        if (measuring && m_stampDueMs < 0 && now - m_lastStampMs >= m_pacer.stampIntervalMs(kStampBytes)) {
            m_stampDueMs = now;
            flush();
        }
    });
    m_stamp.start(kStampIntervalMs);
    connect(socket, &QWebSocket::bytesWritten, this, &RtcMediaWriter::flush);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &RtcMediaWriter::onReceived);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { m_bytesGot += text.size(); });
    connect(socket, &QWebSocket::pong, this, [this](quint64, const QByteArray &payload) { onPong(payload); });
    // A socket that is already connected has its TCP child now; otherwise the child is limited
    // once the socket connects.
    if (socket->state() == QAbstractSocket::ConnectedState)
        limitOwnTcpSocket();
    else
        connect(socket, &QWebSocket::connected, this, &RtcMediaWriter::limitOwnTcpSocket);
}

void RtcMediaWriter::limitUnsent(QAbstractSocket &tcp)
{
    const int lowWater = kUnsentLowWater;
    // TCP_NOTSENT_LOWAT keeps the kernel from accepting much more unsent data, so media still
    // waiting in the queue can give way to newer media.
    if (tcp.socketDescriptor() < 0
        || ::setsockopt(int(tcp.socketDescriptor()), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &lowWater, sizeof lowWater) != 0)
        qCWarning(lcMediaWriter) << "cannot limit the unsent bytes of a media connection";
    // The check runs whenever data arrives, since incoming pings are what add answers to the
    // buffer.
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
    if (auto *tcp = m_socket->findChild<QAbstractSocket *>()) {
        m_tcp = tcp;
        limitUnsent(*tcp);
    }
}

qint64 RtcMediaWriter::kernelRoomForPictures() const
{
    int queued = 0;
    // Without a TCP socket of its own, or when SIOCOUTQ fails, the room is unbounded and only the
    // pacer limits pictures.
    if (!m_tcp || m_tcp->socketDescriptor() < 0 || ::ioctl(int(m_tcp->socketDescriptor()), SIOCOUTQ, &queued) != 0)
        return std::numeric_limits<qint64>::max();
    // At 500,000 bytes/s and a least round trip of 40 ms, the bound is 500000*0.08 = 40,000 bytes.
    // With 30,000 bytes queued in the kernel, 10,000 remain. The bound never drops below
    // kMinKernelBytes.
    const double inTwoRoundTrips = m_pacer.bytesPerSecond() * double(2 * m_pacer.leastRoundTripMs()) / 1000.0;
    return qint64(std::max(double(kMinKernelBytes), inTwoRoundTrips)) - queued;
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
    // Writes one message per pass while the socket's own buffer is empty. bytesWritten calls
    // flush() again once the buffer drains.
    while (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() == 0) {
        const qint64 now = m_clock.elapsed();
        if (m_stampDueMs >= 0) {
            // A due stamp goes ahead of all queued media, with its due time sent as microseconds.
            m_pacer.noteStamp(m_stampDueMs);
            m_lastStampMs = m_stampDueMs;
            write(RtcMediaPacket{RtcMediaPacket::Stamp, 0, std::exchange(m_stampDueMs, -1) * 1000, {}}.encode(),
                  Written::Binary, now);
            continue;
        }
        // Once the link alone holds media longer than sound may wait, the
        // sound is dropped until it drains: a link that just dropped drains
        // sooner, and later sound arrives in time.
        const qint64 linkWaitMs = m_pacer.linkWaitMs(now);
        // A link wait over kMaxSoundWaitMs is passed on whole: 450 ms passes as 450, while 200 ms
        // passes as 0.
        const qint64 soundLateInLinkMs = linkWaitMs > RtcSendQueue::kMaxSoundWaitMs ? linkWaitMs : 0;
        if (std::optional<RtcSendQueue::Message> message = m_queue.takeInOrder(now, soundLateInLinkMs)) {
            write(message->bytes, message->type == RtcSendQueue::Message::Text ? Written::Text : Written::Binary, now);
            continue;
        }
        // Only pictures could remain. With none queued, the writer idles until the next send,
        // stamp or report.
        if (m_queue.pictures() == 0)
            return;
        // Held back by the pacer: the pace timer fires when the pacer will allow the next piece.
        if (!m_pacer.mayWrite(now)) {
            m_pacer.noteHeldBack();
            m_pace.start(int(m_pacer.msUntilAllowed(now)));
            return;
        }
        const qint64 kernelRoom = kernelRoomForPictures();
        // The kernel already holds its bound, so the writer polls every kKernelDrainPollMs until
        // room opens.
        if (kernelRoom <= 0) {
            m_pace.start(kKernelDrainPollMs);
            return;
        }
        m_lastPictureMs = now;
        // The piece is min(pieceBytes, max(kMinPieceBytes, room)). Room 10,000 with a piece size
        // of 16,000 gives 10,000, and a tiny room still lets kMinPieceBytes through.
        const qint64 roomForPiece = std::max<qint64>(RtcPicturePacer::kMinPieceBytes, kernelRoom);
        write(*m_queue.takePicturePiece(int(std::min<qint64>(m_pacer.pieceBytes(), roomForPiece))), Written::Picture, now);
    }
}

void RtcMediaWriter::write(const QByteArray &message, Written written, qint64 nowMs)
{
    // Every message is counted by the pacer, and only pictures are flagged as such.
    m_pacer.wrote(message.size(), written == Written::Picture, nowMs);
    if (written == Written::Text)
        m_socket->sendTextMessage(QString::fromUtf8(message));
    else
        m_socket->sendBinaryMessage(message);
}

// A stamp is answered with the time it came, the bytes got so far and how
// long it may have waited for this thread's loop, in order with the sound; a
// report from the far side feeds the pacer.
void RtcMediaWriter::onReceived(const QByteArray &message)
{
    m_bytesGot += message.size();
    const std::optional<RtcMediaPacket> packet = RtcMediaPacket::decode(message);
    if (!packet)
        return;
    const qint64 now = m_clock.elapsed();
    if (packet->kind == RtcMediaPacket::Stamp) {
        // The report's fields are the arrival time in microseconds, all bytes received including
        // this stamp, and the loop lateness in microseconds. The stamp's own time is echoed in the
        // header.
        QByteArray got(kReportFields * sizeof(qint64), Qt::Uninitialized);
        qToBigEndian<qint64>(now * 1000, got.data());
        qToBigEndian<qint64>(m_bytesGot, got.data() + sizeof(qint64));
        // Lateness is read before noteStamp(), which may only now start the beat and reset its
        // state.
        qToBigEndian<qint64>(m_lateness.lateMs(now) * 1000, got.data() + 2 * sizeof(qint64));
        m_lateness.noteStamp(now);
        m_queue.pushControl(RtcMediaPacket{RtcMediaPacket::Report, 0, packet->time, got}.encode(), now);
        flush();
    } else if (packet->kind == RtcMediaPacket::Report && packet->payload.size() == kReportFields * sizeof(qint64)) {
        const auto field = [&](int index) {
            return qFromBigEndian<qint64>(packet->payload.constData() + index * sizeof(qint64));
        };
        // Times come back as milliseconds, and a negative lateness is clamped to 0.
        m_pacer.noteReport({packet->time / 1000, field(0) / 1000, field(1), std::max<qint64>(0, field(2) / 1000)}, now);
        flush();
    }
}

void RtcMediaWriter::ping()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray stamp(sizeof(qint64), Qt::Uninitialized);
    // The payload is this clock's milliseconds, which onPong() reads back.
    qToBigEndian<qint64>(m_clock.elapsed(), stamp.data());
    m_socket->ping(stamp);
}

void RtcMediaWriter::onPong(const QByteArray &payload)
{
    if (payload.size() != sizeof(qint64))
        return;
    const qint64 now = m_clock.elapsed();
    const qint64 sentAt = qFromBigEndian<qint64>(payload.constData());
    // An echo from before the clock started, or from the future, is ignored, so the round trip is
    // never negative.
    if (sentAt < 0 || sentAt > now)
        return;
    m_roundTripMs = now - sentAt;
}
