/*
 * Encodes submitted frames as JPEG off the caller's thread, through a shared mailbox that holds at
 * most one waiting frame. submit() throttles to one accepted frame per kMinSpacingMs, stores the
 * frame, and starts a worker only when none is busy. The worker drains the mailbox until it is
 * empty, then clears busy under the same lock. A frame stored meanwhile is therefore taken either
 * by that worker or by a new one. Each JPEG goes back to the main thread.
 */
#include "kits/rtc/RtcVideoEncoder.h"

#include "foundation/Threads.h"
#include "kits/rtc/RtcVideoView.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPointer>

namespace {

constexpr int kMinSpacingMs = 60; // about 15 pictures a second
constexpr int kJpegQuality = 70;

} // namespace

// Shared with the worker through a shared_ptr, so it outlives the encoder while a worker still
// runs. Every field is touched only under mutex.
struct RtcVideoEncoder::Mailbox
{
    QMutex mutex;
    QImage waiting;
    qint64 waitingTime = 0;
    bool busy = false;
    QElapsedTimer sinceLast;
};

RtcVideoEncoder::RtcVideoEncoder(QObject *parent)
    : QObject(parent)
    , m_mailbox(std::make_shared<Mailbox>())
{
}

RtcVideoEncoder::~RtcVideoEncoder() = default;

void RtcVideoEncoder::submit(const QImage &frame, qint64 timestamp)
{
    if (!m_enabled || frame.isNull())
        return;
    {
        QMutexLocker lock(&m_mailbox->mutex);
        // The spacing counts from the last frame accepted, whether or not it was encoded. At 30
        // frames a second (33 ms apart), the frames at 0, 66 and 132 ms pass, so every other frame
        // is kept.
        if (m_mailbox->sinceLast.isValid() && m_mailbox->sinceLast.elapsed() < kMinSpacingMs)
            return;
        m_mailbox->sinceLast.start();
        m_mailbox->waiting = frame;
        m_mailbox->waitingTime = timestamp;
        // A running worker will take the frame just stored, so no second worker is started.
        if (m_mailbox->busy)
            return;
        m_mailbox->busy = true;
    }
    Threads::runGlobal([mailbox = m_mailbox, self = QPointer<RtcVideoEncoder>(this)] {
        for (;;) {
            QImage frame;
            qint64 time = 0;
            {
                QMutexLocker lock(&mailbox->mutex);
                if (mailbox->waiting.isNull()) {
                    // Clearing busy under the lock that submit() checks means no stored frame is
                    // left without a worker.
                    mailbox->busy = false;
                    return;
                }
                frame = std::exchange(mailbox->waiting, QImage());
                time = mailbox->waitingTime;
            }
            const QByteArray jpeg = encode(toWireFrame(frame));
            Threads::dispatchMainAsync([self, jpeg, time] {
                if (self)
                    emit self->encoded(jpeg, time);
            });
        }
    });
}

QImage RtcVideoEncoder::toWireFrame(const QImage &frame)
{
    const QRect source = RtcVideoView::coverSource(frame.size(), QSizeF(kWidth, kHeight)).toRect();
    return frame.copy(source).scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray RtcVideoEncoder::encode(const QImage &frame)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPG", kJpegQuality);
    return jpeg;
}
