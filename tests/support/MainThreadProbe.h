#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <thread>

#include <sched.h>

// A timer on the calling (main) thread that notes, between two of its ticks,
// the most CPU the thread used and the longest time it left the tick waiting.
// Time the thread only waited for a CPU (other programs loading the machine)
// is not counted in that wait: given one, it would have answered.
//
// On a virtual machine the host may hold the CPU the thread runs on for a
// while (here about 100 ms at a time, when the machine is busy), and the
// guest charges that time to whichever thread was running. The probe keeps
// the thread on one CPU while it lives, with a second thread beside it that
// wakes every 2 ms: a wake-up far later than asked, beyond the time it
// waited for the CPU, is time the CPU itself was away, and is not counted as
// the thread's work.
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
    // The longest span of CPU time charged to the thread between two ticks,
    // the time its CPU was away included.
    qint64 longestChargedMs() const { return m_longestChargedNs / 1000000; }

private:
    void noteTick();
    void watchTheCpu(int cpu);

    QTimer m_timer;
    QElapsedTimer m_clock;
    cpu_set_t m_affinity{};
    bool m_pinned = false;
    std::atomic_bool m_stopWitness{false};
    std::atomic<qint64> m_cpuAwayNs{0};
    std::thread m_witness;
    qint64 m_runQueueNs = 0;
    qint64 m_cpuNs = 0;
    qint64 m_awayNs = 0;
    qint64 m_longestWaitNs = 0;
    qint64 m_longestWorkNs = 0;
    qint64 m_longestChargedNs = 0;
};
