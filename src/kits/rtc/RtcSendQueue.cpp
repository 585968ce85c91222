/*
 * Holds outgoing messages in a sound queue and a picture queue that share one byte total. take
 * serves sound first and pictures only when no sound is waiting. Sound older than kMaxSoundWaitMs
 * is dropped on each push and take, and the byte bound evicts pictures before any sound.
 */
#include "kits/rtc/RtcSendQueue.h"

void RtcSendQueue::pushPicture(const QByteArray &message)
{
    push(m_pictures, {message});
    // Only the newest kMaxPictures pictures stay.
    while (int(m_pictures.size()) > kMaxPictures)
        dropFront(m_pictures);
}

void RtcSendQueue::pushSound(const QByteArray &message, qint64 nowMs)
{
    dropStaleSound(nowMs);
    push(m_sound, {message, nowMs});
}

void RtcSendQueue::push(std::deque<Entry> &queue, Entry entry)
{
    m_bytes += entry.message.size();
    queue.push_back(std::move(entry));
    // Over the byte bound, pictures go oldest first, and sound is dropped only once no picture is
    // left.
    while (m_bytes > kMaxBytes)
        dropFront(m_pictures.empty() ? m_sound : m_pictures);
}

std::optional<QByteArray> RtcSendQueue::take(qint64 nowMs)
{
    dropStaleSound(nowMs);
    std::deque<Entry> &queue = m_sound.empty() ? m_pictures : m_sound;
    if (queue.empty())
        return std::nullopt;
    QByteArray message = std::move(queue.front().message);
    queue.pop_front();
    m_bytes -= message.size();
    return message;
}

void RtcSendQueue::clear()
{
    m_pictures.clear();
    m_sound.clear();
    m_bytes = 0;
}

void RtcSendQueue::dropFront(std::deque<Entry> &queue)
{
    m_bytes -= queue.front().message.size();
    queue.pop_front();
}

void RtcSendQueue::dropStaleSound(qint64 nowMs)
{
    // Sound is queued in time order, so stale entries are always at the front.
    while (!m_sound.empty() && nowMs - m_sound.front().queuedAtMs > kMaxSoundWaitMs)
        dropFront(m_sound);
}
