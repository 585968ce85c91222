#pragma once

#include "devicetest/ping/PingTimer.h"
#include "devicetest/ping/STDPingItem.h"
#include "devicetest/ping/STSimplePingDelegate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class STSimplePing;

// A ping run: up to 100 requests to one address, one second apart, each
// waiting 500 ms for its reply. Every result is reported with a copy of the
// stored results (replies and time-outs); the start result comes without.
// Each request gets exactly one result and at most one follow-up request.
class STDPingServices : public QObject, public STSimplePingDelegate
{
    Q_OBJECT

public:
    using CallbackHandler = std::function<void(const STDPingItem &item, const std::optional<QList<STDPingItem>> &items)>;
    using PingerFactory = std::function<std::unique_ptr<STSimplePing>(const QString &address)>;
    using TimerFactory = std::function<std::unique_ptr<PingTimer>()>;

    static constexpr double kTimeoutMilliseconds = 500;
    static constexpr qint64 kMaximumPingTimes = 100;
    static constexpr int kRepingIntervalMs = 1000;

    // Makes a run for the address, starts it and hands it to the caller, who
    // keeps it for as long as it should run.
    static std::unique_ptr<STDPingServices> startPingAddress(const QString &address, CallbackHandler callbackHandler);

    // A run for the address; without factories it pings over the system's
    // ICMP socket on ordinary timers.
    explicit STDPingServices(const QString &address, PingerFactory pingerFactory = {}, TimerFactory timerFactory = {},
                             QObject *parent = nullptr);
    ~STDPingServices() override;

    void setCallbackHandler(CallbackHandler handler) { m_callbackHandler = std::move(handler); }
    // How many results a run gives at most (100).
    qint64 maximumPingTimes() const { return m_maximumPingTimes; }
    void setMaximumPingTimes(qint64 times) { m_maximumPingTimes = times; }
    QString address() const { return m_address; }
    STSimplePing *simplePing() const { return m_simplePing.get(); }
    const QList<STDPingItem> &pingItems() const { return m_pingItems; }
    bool isRunning() const { return m_running; }

    // Starts the run from the beginning.
    void startPing();
    // Ends the run: a status-6 result closes it.
    void cancel();

    void didStartWithAddress(STSimplePing *pinger, const QByteArray &address) override;
    void didFailWithError(STSimplePing *pinger, const PingError &error) override;
    void didSendPacket(STSimplePing *pinger, const QByteArray &packet, quint16 sequenceNumber) override;
    void didFailToSendPacket(STSimplePing *pinger, const QByteArray &packet, quint16 sequenceNumber,
                             const PingError &error) override;
    void didReceivePingResponsePacket(STSimplePing *pinger, const QByteArray &packet, int timeToLive,
                                      quint16 sequenceNumber, double timeElapsed) override;
    void didReceiveUnexpectedPacket(STSimplePing *pinger, const QByteArray &packet) override;

private:
    STDPingItem makeItem(STDPingItem::Status status) const;
    // Ends the request under way; false when none is (its result came).
    bool endRequest();
    void timeoutActionFired();
    void handlePingItem(const STDPingItem &item);
    void reping();
    void report(const STDPingItem &item, bool withItems);

    bool m_hasStarted = false;
    bool m_running = false;
    bool m_awaitingReply = false;
    qint64 m_repingTimes = 0;
    qint64 m_sequenceNumber = 0;
    QList<STDPingItem> m_pingItems;
    double m_timeoutMilliseconds = kTimeoutMilliseconds;
    qint64 m_maximumPingTimes = kMaximumPingTimes;
    QString m_address;
    std::unique_ptr<STSimplePing> m_simplePing;
    std::unique_ptr<PingTimer> m_timeoutTimer;
    std::unique_ptr<PingTimer> m_repingTimer;
    CallbackHandler m_callbackHandler;
};
