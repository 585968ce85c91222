#include "kits/rtc/RtcSendQueue.h"

void RtcSendQueue::pushPicture(const QByteArray &message)
{
    push(m_pictures, message);
    while (int(m_pictures.size()) > kMaxPictures)
        dropFront(m_pictures);
}

void RtcSendQueue::pushSound(const QByteArray &message)
{
    push(m_sound, message);
}

void RtcSendQueue::push(std::deque<QByteArray> &queue, const QByteArray &message)
{
    queue.push_back(message);
    m_bytes += message.size();
    while (m_bytes > kMaxBytes)
        dropFront(m_pictures.empty() ? m_sound : m_pictures);
}

std::optional<QByteArray> RtcSendQueue::take()
{
    std::deque<QByteArray> &queue = m_sound.empty() ? m_pictures : m_sound;
    if (queue.empty())
        return std::nullopt;
    QByteArray message = std::move(queue.front());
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

void RtcSendQueue::dropFront(std::deque<QByteArray> &queue)
{
    m_bytes -= queue.front().size();
    queue.pop_front();
}
