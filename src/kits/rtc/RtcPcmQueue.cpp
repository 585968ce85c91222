/*
 * A mutex-guarded byte queue exposed as a QIODevice: producers push or write PCM, and the audio
 * sink reads it. Each read returns the full even size asked for, padded with silence. Playback
 * switches between waiting for startBytes and draining the buffer.
 */
#include "kits/rtc/RtcPcmQueue.h"

#include <cstring>

RtcPcmQueue::RtcPcmQueue(qsizetype startBytes, qsizetype maxBytes, QObject *parent)
    : QIODevice(parent)
    , m_startBytes(startBytes)
    , m_maxBytes(maxBytes)
{
    // Opened at once, so the sink can read and writers can write without a separate open call.
    open(QIODevice::ReadWrite);
}

void RtcPcmQueue::push(const QByteArray &pcm)
{
    QMutexLocker lock(&m_mutex);
    m_buffer.append(pcm);
    if (m_buffer.size() > m_maxBytes)
        m_buffer.remove(0, (m_buffer.size() - m_maxBytes) & ~qsizetype(1));
}

void RtcPcmQueue::pushSilence(qsizetype bytes)
{
    push(QByteArray(bytes, '\0'));
}

qsizetype RtcPcmQueue::buffered() const
{
    QMutexLocker lock(&m_mutex);
    return m_buffer.size();
}

qint64 RtcPcmQueue::bytesAvailable() const
{
    // Always something to read: the sink is never left without sound.
    return 4096 + QIODevice::bytesAvailable();
}

qint64 RtcPcmQueue::readData(char *data, qint64 maxSize)
{
    // Rounded down to even, so no sample is split between reads.
    maxSize &= ~qint64(1);
    QMutexLocker lock(&m_mutex);
    // The isEmpty check stops a startBytes of zero from starting play on an empty buffer.
    if (!m_playing && m_buffer.size() >= m_startBytes && !m_buffer.isEmpty())
        m_playing = true;
    qint64 copied = 0;
    if (m_playing) {
        copied = std::min<qint64>(maxSize, m_buffer.size());
        std::memcpy(data, m_buffer.constData(), size_t(copied));
        m_buffer.remove(0, copied);
        // Running dry returns to waiting, so play starts again only after startBytes have built
        // up.
        if (m_buffer.isEmpty())
            m_playing = false;
    }
    std::memset(data + copied, 0, size_t(maxSize - copied));
    // The requested size is always reported, with the rest filled with zeros.
    return maxSize;
}

qint64 RtcPcmQueue::writeData(const char *data, qint64 size)
{
    push(QByteArray(data, size));
    return size;
}
