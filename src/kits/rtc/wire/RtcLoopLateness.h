#pragma once

#include <QElapsedTimer>
#include <QTimer>

// How long this thread's event loop has just been kept from running (by work
// of its own, or by a busy computer), so that a receive report can tell the
// time a stamp waited for its reader from the time it waited in the link. A
// beat runs every kBeatMs while stamps come; a beat more than kSlackMs late
// shows the loop busy since the one before was due. Times are milliseconds on
// the given clock.
class RtcLoopLateness
{
public:
    static constexpr qint64 kBeatMs = 10;
    static constexpr qint64 kSlackMs = 10;
    // The beat stops once no stamp came for this long, well beyond the
    // longest time between stamps while they come.
    static constexpr qint64 kIdleMs = 2000;

    explicit RtcLoopLateness(const QElapsedTimer &clock);

    // A stamp is read now: the beat keeps going.
    void noteStamp(qint64 nowMs);
    // How long something read now may have waited for the loop: since the
    // loop was last seen free, while the loop has not been seen free again.
    qint64 lateMs(qint64 nowMs) const;

private:
    void beat();

    const QElapsedTimer &m_clock;
    QTimer m_beat;
    qint64 m_lastBeatMs = 0;
    qint64 m_busyFromMs = -1; // the last beat came late: the loop was busy from then
    qint64 m_lastStampMs = 0;
};
