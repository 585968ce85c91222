/*
 * The base class passes each status it is given to the change block and drops repeats.
 * SystemReachabilityMonitor produces those statuses from QNetworkInformation's reachability signal
 * or, when no backend loads, from a timer that scans the network interfaces every three seconds.
 * Each read falls back to the interface scan when the backend answers Unknown. sharedManager
 * returns the test monitor while one is set, and otherwise a single system monitor built on first
 * use.
 */
#include "foundation/ReachabilityMonitor.h"

#include "foundation/Threads.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace {
// Null until setSharedForTests sets it; while it is set, sharedManager returns it in place of the
// system monitor.
ReachabilityMonitor *g_sharedOverride = nullptr;
constexpr int kInterfacePollMs = 3000;

// Online becomes 2 and Disconnected becomes 0; Unknown leaves the switch and becomes -1.
int statusFromReachability(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
        return ReachabilityMonitor::ReachableViaWiFi;
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Local:
        // The service may well be on this network, so it counts as reachable.
        return ReachabilityMonitor::ReachableViaWWAN;
    case QNetworkInformation::Reachability::Disconnected:
        return ReachabilityMonitor::NotReachable;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return ReachabilityMonitor::Unknown;
}
} // namespace

ReachabilityMonitor &ReachabilityMonitor::sharedManager()
{
    if (g_sharedOverride)
        return *g_sharedOverride;
    // Built on the first call that finds no test monitor set.
    static SystemReachabilityMonitor monitor;
    return monitor;
}

void ReachabilityMonitor::setSharedForTests(ReachabilityMonitor *monitor)
{
    g_sharedOverride = monitor;
}

void ReachabilityMonitor::setReachabilityStatusChangeBlock(StatusBlock block)
{
    m_block = std::move(block);
}

void ReachabilityMonitor::report(int status)
{
    // A repeat is dropped only after a first report; after forgetLastReport, even the same status
    // as before goes out.
    if (m_reported && status == m_status)
        return;
    m_reported = true;
    m_status = status;
    if (m_block)
        m_block(status);
}

SystemReachabilityMonitor::SystemReachabilityMonitor(QObject *parent)
    : ReachabilityMonitor(parent)
{
    m_pollTimer.setInterval(kInterfacePollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &SystemReachabilityMonitor::readSystemState);
}

void SystemReachabilityMonitor::startMonitoring()
{
    if (m_running)
        return;
    m_running = true;
    // Cleared so that a restart reports the current status again, even when it has not changed.
    forgetLastReport();
    // Asks for a backend that can tell reachability; false means none loaded, and the timer is
    // used instead.
    m_useSystemBackend = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (m_useSystemBackend) {
        // With UniqueConnection, a repeated start cannot connect the signal twice.
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                &SystemReachabilityMonitor::readSystemState, Qt::UniqueConnection);
    } else {
        m_pollTimer.start();
    }
    // The first report comes after the start, as a separate event.
    Threads::dispatchMainAsync(this, [this] { readSystemState(); });
}

void SystemReachabilityMonitor::stopMonitoring()
{
    m_running = false;
    m_pollTimer.stop();
    // Drops every connection from the backend instance to this monitor.
    if (m_useSystemBackend && QNetworkInformation::instance())
        disconnect(QNetworkInformation::instance(), nullptr, this, nullptr);
}

void SystemReachabilityMonitor::readSystemState()
{
    // Ignores signals, timer ticks and the queued first read that arrive after stopMonitoring.
    if (!m_running)
        return;
    int status = Unknown;
    if (m_useSystemBackend && QNetworkInformation::instance())
        status = statusFromReachability(QNetworkInformation::instance()->reachability());
    // A backend that cannot tell is backed up by the interfaces.
    if (status == Unknown)
        status = statusFromInterfaces();
    report(status);
}

int SystemReachabilityMonitor::statusFromInterfaces()
{
    // The first interface that is up, running and not loopback, with an address that is neither
    // null nor loopback, gives ReachableViaWiFi. This scan never gives ReachableViaWWAN.
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (!entry.ip().isLoopback() && !entry.ip().isNull())
                return ReachableViaWiFi;
        }
    }
    return NotReachable;
}
