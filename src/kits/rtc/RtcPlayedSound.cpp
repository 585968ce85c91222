#include "kits/rtc/RtcPlayedSound.h"

#include <algorithm>

void RtcPlayedSound::append(const QByteArray &pcm)
{
    QMutexLocker lock(&m_mutex);
    m_played.append(pcm);
    const qsizetype excess = m_played.size() - qsizetype(kMaxMs) * kBytesPerMs;
    if (excess > 0)
        m_played.remove(0, excess & ~qsizetype(1));
}

QByteArray RtcPlayedSound::take(qsizetype bytes, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    const QByteArray taken = m_played.left(bytes & ~qsizetype(1));
    m_played.remove(0, taken.size());

    m_recent.append({nowMs, m_played.size()});
    while (m_recent.size() > 1 && m_recent.at(1).atMs <= nowMs - kWindowMs)
        m_recent.removeFirst();
    if (m_recent.first().atMs <= nowMs - kWindowMs) {
        qsizetype least = m_played.size();
        for (const Leftover &leftover : std::as_const(m_recent))
            least = std::min(least, leftover.bytes);
        const qsizetype surplus = (least - qsizetype(kSlackMs) * kBytesPerMs / 2) & ~qsizetype(1);
        if (least > qsizetype(kSlackMs) * kBytesPerMs && surplus > 0) {
            m_played.remove(0, surplus);
            m_recent = {{nowMs, m_played.size()}};
        }
    }
    return taken;
}

void RtcPlayedSound::clear()
{
    QMutexLocker lock(&m_mutex);
    m_played.clear();
    m_recent.clear();
}
