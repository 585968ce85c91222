#include "MainThreadProbe.h"

#include <QFile>

#include <ctime>

namespace {

// Nanoseconds of CPU the calling thread has used.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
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

} // namespace

MainThreadProbe::MainThreadProbe()
{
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
}

void MainThreadProbe::noteTick()
{
    const qint64 runQueueNs = runQueueWaitNs();
    m_longestWaitNs = std::max(m_longestWaitNs, m_clock.nsecsElapsed() - (runQueueNs - m_runQueueNs));
    m_runQueueNs = runQueueNs;
    const qint64 cpuNs = threadCpuNs();
    m_longestWorkNs = std::max(m_longestWorkNs, cpuNs - m_cpuNs);
    m_cpuNs = cpuNs;
    m_clock.restart();
}
