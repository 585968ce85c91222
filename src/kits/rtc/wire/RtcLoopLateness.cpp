#include "kits/rtc/wire/RtcLoopLateness.h"

RtcLoopLateness::RtcLoopLateness(const QElapsedTimer &clock)
    : m_clock(clock)
{
    m_beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_beat, &QTimer::timeout, [this] { beat(); });
}

void RtcLoopLateness::noteStamp(qint64 nowMs)
{
    m_lastStampMs = nowMs;
    if (m_beat.isActive())
        return;
    m_lastBeatMs = nowMs;
    m_busyFromMs = -1;
    m_beat.start(int(kBeatMs));
}

void RtcLoopLateness::beat()
{
    const qint64 now = m_clock.elapsed();
    m_busyFromMs = now - m_lastBeatMs > kBeatMs + kSlackMs ? m_lastBeatMs + kBeatMs : -1;
    m_lastBeatMs = now;
    if (now - m_lastStampMs > kIdleMs)
        m_beat.stop();
}

qint64 RtcLoopLateness::lateMs(qint64 nowMs) const
{
    if (!m_beat.isActive())
        return 0;
    // The beat is overdue: the loop has been busy since it was due.
    if (nowMs - m_lastBeatMs > kBeatMs + kSlackMs)
        return nowMs - (m_lastBeatMs + kBeatMs);
    // The last beat came late, and none since showed the loop free.
    return m_busyFromMs >= 0 ? nowMs - m_busyFromMs : 0;
}
