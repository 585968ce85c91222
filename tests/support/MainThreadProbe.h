#pragma once

#include <QElapsedTimer>
#include <QTimer>

// A timer on the calling (main) thread that notes, between two of its ticks,
// the most CPU the thread used and the longest time it left the tick waiting.
// Time the thread only waited for a CPU (other programs loading the machine)
// is not counted in that wait: given one, it would have answered.
class MainThreadProbe
{
public:
    MainThreadProbe();
    ~MainThreadProbe() { stop(); }
    MainThreadProbe(const MainThreadProbe &) = delete;
    MainThreadProbe &operator=(const MainThreadProbe &) = delete;

    void stop();
    qint64 longestWorkMs() const { return m_longestWorkNs / 1000000; }
    qint64 longestWaitMs() const { return m_longestWaitNs / 1000000; }

private:
    void noteTick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_runQueueNs = 0;
    qint64 m_cpuNs = 0;
    qint64 m_longestWaitNs = 0;
    qint64 m_longestWorkNs = 0;
};
