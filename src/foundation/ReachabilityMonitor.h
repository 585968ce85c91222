#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Watches whether the network can be reached and reports a status code:
// -1 unknown, 0 not reachable, 1 reachable over a mobile or local network,
// 2 reachable over the internet. After startMonitoring it reports the current
// status once, then every change, on the main thread.
class ReachabilityMonitor : public QObject
{
public:
    enum Status { Unknown = -1, NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

    using StatusBlock = std::function<void(int status)>;

    // The process-wide monitor of the machine's network.
    static ReachabilityMonitor &sharedManager();
    static void setSharedForTests(ReachabilityMonitor *monitor);

    virtual void startMonitoring() = 0;
    virtual void stopMonitoring() = 0;
    int status() const { return m_status; }
    void setReachabilityStatusChangeBlock(StatusBlock block);

protected:
    using QObject::QObject;
    // Reports the status to the block when it differs from the last report
    // (the first report after a start always goes out).
    void report(int status);
    void forgetLastReport() { m_reported = false; }

private:
    StatusBlock m_block;
    int m_status = Unknown;
    bool m_reported = false;
};

// The machine's monitor: the system's network information where a backend
// loads, else a look at the network interfaces every few seconds (an interface
// that is up with an address other than loopback counts as reachable).
class SystemReachabilityMonitor : public ReachabilityMonitor
{
public:
    explicit SystemReachabilityMonitor(QObject *parent = nullptr);
    void startMonitoring() override;
    void stopMonitoring() override;

    static int statusFromInterfaces();

private:
    void readSystemState();

    bool m_useSystemBackend = false;
    bool m_running = false;
    QTimer m_pollTimer;
};
