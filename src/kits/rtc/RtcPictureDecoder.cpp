/*
 * Queues JPEG pictures under a mutex, drains them on a serial worker and hands the decoded images
 * to the main thread in batches. m_decoding and m_deliveryQueued keep at most one drain job and
 * one delivery in flight at a time. Both queues drop their oldest entry once they hold more than
 * kMaxWaiting.
 */
#include "kits/rtc/RtcPictureDecoder.h"

#include <QBuffer>
#include <QImageReader>

namespace {

template <typename T>
void pushBounded(std::deque<T> &queue, T item)
{
    queue.push_back(std::move(item));
    // With kMaxWaiting at 3, a fourth entry pushes out the first.
    if (queue.size() > RtcPictureDecoder::kMaxWaiting)
        queue.pop_front();
}

} // namespace

RtcPictureDecoder::RtcPictureDecoder(QObject *parent)
    : QObject(parent)
{
}

RtcPictureDecoder::~RtcPictureDecoder()
{
    {
        QMutexLocker lock(&m_mutex);
        // Emptying the queue first makes a running drain stop after its current picture instead of
        // working through the backlog before waitForIdle returns.
        m_waiting.clear();
    }
    m_worker.waitForIdle();
}

void RtcPictureDecoder::submit(quint64 uid, const QByteArray &jpeg)
{
    QMutexLocker lock(&m_mutex);
    pushBounded(m_waiting, Picture{uid, jpeg});
    // A drain already running picks this picture up in its loop, so no second job is posted.
    if (m_decoding)
        return;
    m_decoding = true;
    m_worker.async([this] { decodeWaiting(); });
}

void RtcPictureDecoder::decodeWaiting()
{
    QMutexLocker lock(&m_mutex);
    while (!m_waiting.empty()) {
        const Picture picture = std::move(m_waiting.front());
        m_waiting.pop_front();
        // The lock is released while decoding, so submit can keep queuing meanwhile.
        lock.unlock();
        QImage image = decode(picture.jpeg);
        lock.relock();
        // Unreadable or oversized pictures are skipped without any report.
        if (image.isNull())
            continue;
        pushBounded(m_decoded, Frame{picture.uid, std::move(image)});
        // One delivery is posted per batch; later frames join it until it runs.
        if (!m_deliveryQueued) {
            m_deliveryQueued = true;
            Threads::dispatchMainAsync(this, [this] { deliverDecoded(); });
        }
    }
    // Cleared under the lock only after the queue was found empty, so a racing submit either got
    // drained or posts a fresh job.
    m_decoding = false;
}

void RtcPictureDecoder::deliverDecoded()
{
    std::deque<Frame> frames;
    {
        QMutexLocker lock(&m_mutex);
        // Swapping takes the whole batch, and the worker can post a new delivery while these
        // signals are emitted unlocked.
        frames.swap(m_decoded);
        m_deliveryQueued = false;
    }
    for (const Frame &frame : frames)
        emit decoded(frame.uid, frame.image);
}

QImage RtcPictureDecoder::decode(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer, "JPG");
    const QSize size = reader.size();
    // The size comes from the header before any decoding, so an oversized picture is never fully
    // decoded; the width is widened to 64 bits so the product cannot overflow.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPixels)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}
