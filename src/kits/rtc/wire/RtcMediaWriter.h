#pragma once

#include "kits/rtc/wire/RtcLoopLateness.h"
#include "kits/rtc/wire/RtcPicturePacer.h"
#include "kits/rtc/wire/RtcSendQueue.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractSocket;
class QWebSocket;

// Writes the media going out on one WebSocket connection, and lives as the
// socket's child. Media handed to the socket can no longer give way to newer
// media, so a message is handed over only once the socket's buffer is empty,
// and the system is asked to keep at most about kUnsentLowWater bytes unsent
// below it. The rest waits in an RtcSendQueue: sound and texts go first,
// pictures in pieces as fast as an RtcPicturePacer lets them. While pictures
// flow, a stamp goes every kStampIntervalMs (less often on a slow link, see
// RtcPicturePacer::stampIntervalMs) before the next message, with the time it
// fell due (so the time it waited for the socket counts as waiting in the
// link); the far side's writer answers each with a receive report (which also
// says how long the stamp may have waited for the far side's own busy loop, an
// RtcLoopLateness), which feeds the pacer, so each direction is measured by
// what its receiver sees. The connection's round trip is measured with pings. A
// socket opened by this process owns its TCP socket, which the writer limits
// once connected; one that a server upgraded owns none, and whoever accepts the
// connection limits it with limitUnsent() before the handshake. The toolkit
// writes its answer to each ping straight into the socket's buffer, past the
// queue, so a peer that pings without reading would grow that buffer without
// bound: a connection whose buffer holds more than kMaxSocketBacklog is cut.
class RtcMediaWriter : public QObject
{
public:
    static constexpr int kUnsentLowWater = 256;
    static constexpr int kStampIntervalMs = 100;
    // A stamp's message and its frame's header (with a client's mask).
    static constexpr qsizetype kStampBytes = RtcMediaPacket::kHeaderSize + 6;
    static constexpr qint64 kStampAfterPictureMs = 1000;
    // Beside the queue's own budget: the socket's buffer holds at most one
    // message of media, control messages and answers to pings.
    static constexpr qsizetype kMaxSocketBacklog = RtcSendQueue::kMaxBytes;
    // Pictures wait while the system holds more of the connection than the
    // rate carries in twice the least round trip, or than this when that is
    // less: what the system has taken can no longer give way to sound, and
    // on a link that just dropped it drains at the link's new rate. While
    // they wait, the writer looks again this often.
    static constexpr qint64 kMinKernelBytes = 2048;
    static constexpr int kKernelDrainPollMs = 5;
    // A report's payload: when the stamp came, the bytes got by then and how
    // long it may have waited for the reader's loop.
    static constexpr int kReportFields = 3;
    // The far side's loop lateness is known only while its beat runs.
    static_assert(RtcLoopLateness::kIdleMs > RtcPicturePacer::kMaxStampIntervalMs);

    explicit RtcMediaWriter(QWebSocket *socket);

    // Asks the system to keep at most about kUnsentLowWater bytes of the
    // connection unsent (logs when it cannot), and aborts the connection when
    // it reads while more than kMaxSocketBacklog bytes wait in its buffer.
    static void limitUnsent(QAbstractSocket &tcp);

    // One encoded message of sound.
    void sendSound(const QByteArray &message);
    // A whole picture (kind Video).
    void sendPicture(const RtcMediaPacket &picture);
    // A control message, written after the sound queued before it.
    void sendText(const QString &text);
    // Drops the waiting pictures of a member that went.
    void dropPicturesOf(quint64 uid);
    void clear();
    // A ping with the time in it, whose echo is a round trip.
    void ping();

    // The last round trip measured; -1 before the first.
    qint64 roundTripMs() const { return m_roundTripMs; }
    // Bytes of media not yet handed to the network: in the queue and in the
    // socket's buffer.
    qsizetype unsentBytes() const;
    const RtcPicturePacer &pacer() const { return m_pacer; }

private:
    void limitOwnTcpSocket();
    void flush();
    // How many more bytes of pictures the system may take now: its bound
    // less what it holds for the connection, sent or not, until the far side
    // acknowledges it (no bound on a connection a server upgraded).
    qint64 kernelRoomForPictures() const;
    enum class Written { Picture, Text, Binary };
    void write(const QByteArray &message, Written written, qint64 nowMs);
    void onPong(const QByteArray &payload);
    void onReceived(const QByteArray &message);

    QWebSocket *m_socket;
    QPointer<QAbstractSocket> m_tcp; // only when the socket owns it
    RtcSendQueue m_queue;
    RtcPicturePacer m_pacer;
    QElapsedTimer m_clock;
    RtcLoopLateness m_lateness{m_clock};
    QTimer m_pace;
    QTimer m_stamp;
    qint64 m_stampDueMs = -1; // none due
    qint64 m_lastStampMs = -kStampIntervalMs;
    qint64 m_lastPictureMs = -kStampAfterPictureMs;
    qint64 m_roundTripMs = -1;
    qint64 m_bytesGot = 0; // of every message received
};
