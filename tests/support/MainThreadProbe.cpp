#include "MainThreadProbe.h"

#include <QFile>

#include <pthread.h>
#include <time.h>

namespace {

// Nanoseconds of CPU the calling thread has used.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Nanoseconds the calling thread has waited for a CPU while it could run.
qint64 runQueueWaitNs()
{
    QFile schedstat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!schedstat.open(QIODevice::ReadOnly))
        return 0;
    return schedstat.readAll().split(' ').value(1).toLongLong();
}

bool pinToCpu(pthread_t thread, int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(thread, sizeof one, &one) == 0;
}

constexpr qint64 kWitnessSleepNs = 2000000;
// Later wake-ups than this are the CPU being away; shorter ones are timer
// slack and interrupts.
constexpr qint64 kAwayFromNs = 10000000;

} // namespace

MainThreadProbe::MainThreadProbe()
{
    const int cpu = sched_getcpu();
    if (cpu >= 0 && pthread_getaffinity_np(pthread_self(), sizeof m_affinity, &m_affinity) == 0)
        m_pinned = pinToCpu(pthread_self(), cpu);
    if (m_pinned)
        m_witness = std::thread([this, cpu] { watchTheCpu(cpu); });
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { noteTick(); });
    m_runQueueNs = runQueueWaitNs();
    m_cpuNs = threadCpuNs();
    m_clock.start();
    m_timer.start();
}

void MainThreadProbe::stop()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    noteTick();
    if (m_pinned) {
        m_stopWitness = true;
        m_witness.join();
        pthread_setaffinity_np(pthread_self(), sizeof m_affinity, &m_affinity);
    }
}

void MainThreadProbe::watchTheCpu(int cpu)
{
    // Ahead of every ordinary thread, so that it never waits for the CPU
    // behind the main thread: a late wake-up is then the CPU being away.
    const sched_param realTime{1};
    if (!pinToCpu(pthread_self(), cpu) || pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime) != 0)
        return;
    qint64 last = monotonicNs();
    qint64 lastRunQueue = runQueueWaitNs();
    while (!m_stopWitness) {
        const timespec sleep{0, kWitnessSleepNs};
        nanosleep(&sleep, nullptr);
        const qint64 now = monotonicNs();
        const qint64 runQueue = runQueueWaitNs();
        const qint64 late = now - last - kWitnessSleepNs - (runQueue - lastRunQueue);
        if (late > kAwayFromNs)
            m_cpuAwayNs += late;
        last = now;
        lastRunQueue = runQueue;
    }
}

void MainThreadProbe::noteTick()
{
    const qint64 runQueueNs = runQueueWaitNs();
    m_longestWaitNs = std::max(m_longestWaitNs, m_clock.nsecsElapsed() - (runQueueNs - m_runQueueNs));
    m_runQueueNs = runQueueNs;
    const qint64 cpuNs = threadCpuNs();
    const qint64 awayNs = m_cpuAwayNs;
    m_longestChargedNs = std::max(m_longestChargedNs, cpuNs - m_cpuNs);
    m_longestWorkNs = std::max(m_longestWorkNs, cpuNs - m_cpuNs - (awayNs - m_awayNs));
    m_cpuNs = cpuNs;
    m_awayNs = awayNs;
    m_clock.restart();
}
