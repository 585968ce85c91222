/*
 * Keeps the played sound in a mutex-guarded buffer capped at kMaxMs and hands it out in the sizes
 * the capture side takes. It also records the leftover after each take over kWindowMs, to detect a
 * lasting surplus and drop it.
 */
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

RtcPlayedSound::Taken RtcPlayedSound::take(qsizetype bytes, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    const QByteArray taken = m_played.left(bytes & ~qsizetype(1));
    m_played.remove(0, taken.size());

    constexpr qsizetype kSlackBytes = qsizetype(kSlackMs) * kBytesPerMs;
    // Remembers the last in-step leftover, at most 60 × 32 = 1920 bytes.
    if (m_played.size() <= kSlackBytes)
        m_inStep = m_played.size();
    m_recent.append({nowMs, m_played.size()});
    while (m_recent.size() > 1 && m_recent.at(1).atMs <= nowMs - kWindowMs)
        m_recent.removeFirst();
    // Acts only once the history spans kWindowMs. The buffer is cut back to the last in-step
    // leftover, or 30 ms if none was seen; for example, a least leftover of 4000 bytes with keep
    // 640 drops 3360.
    if (m_recent.first().atMs <= nowMs - kWindowMs) {
        qsizetype least = m_played.size();
        for (const Leftover &leftover : std::as_const(m_recent))
            least = std::min(least, leftover.bytes);
        const qsizetype keep = m_inStep >= 0 ? m_inStep : kSlackBytes / 2;
        if (least > kSlackBytes) {
            m_played.remove(0, (least - keep) & ~qsizetype(1));
            // History restarts from the trimmed size, so the same surplus is not cut twice.
            m_recent = {{nowMs, m_played.size()}};
        }
    }
    // The leftover is reported in whole ms at 32 bytes per ms.
    return {taken, int(m_played.size() / kBytesPerMs)};
}

void RtcPlayedSound::clear()
{
    QMutexLocker lock(&m_mutex);
    m_played.clear();
    m_recent.clear();
    m_inStep = -1;
}
