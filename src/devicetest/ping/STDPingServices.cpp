/*
 * Drives a ping run on top of a pinger. Each request begins with the pinger's start, whose
 * didStartWithAddress callback sends a packet and arms the timeout. The first of a reply, an
 * unexpected packet, a send failure or the timeout closes the request through endRequest and goes
 * to handlePingItem. That method reports it, then either arms the one-second reping timer or
 * cancels the run. Reping stops and restarts the pinger, so each request resolves the host again.
 */
#include "devicetest/ping/STDPingServices.h"

#include "devicetest/ping/STSimplePing.h"

std::unique_ptr<STDPingServices> STDPingServices::startPingAddress(const QString &address,
                                                                  CallbackHandler callbackHandler)
{
    auto services = std::make_unique<STDPingServices>(address);
    // The handler is set before the run starts, so no early result is missed.
    services->setCallbackHandler(std::move(callbackHandler));
    services->startPing();
    return services;
}

STDPingServices::STDPingServices(const QString &address, PingerFactory pingerFactory, TimerFactory timerFactory,
                                 QObject *parent)
    : QObject(parent)
    , m_address(address)
{
    if (!pingerFactory)
        pingerFactory = [](const QString &host) { return std::make_unique<STSimplePing>(host); };
    if (!timerFactory)
        timerFactory = [] { return std::make_unique<QtPingTimer>(); };
    m_simplePing = pingerFactory(address);
    m_simplePing->setAddressStyle(STSimplePing::Any);
    m_simplePing->setDelegate(this);
    m_timeoutTimer = timerFactory();
    m_repingTimer = timerFactory();
}

STDPingServices::~STDPingServices()
{
    m_timeoutTimer->stop();
    m_repingTimer->stop();
    // The delegate is cleared before the pinger stops, so no event comes back into a run being
    // destroyed.
    m_simplePing->setDelegate(nullptr);
    m_simplePing->stop();
}

void STDPingServices::startPing()
{
    // Everything pending is stopped and the state is reset before start, which the pinger ignores
    // while it still holds an address.
    m_timeoutTimer->stop();
    m_repingTimer->stop();
    m_simplePing->stop();
    m_repingTimes = 0;
    m_hasStarted = false;
    m_awaitingReply = false;
    m_running = true;
    m_pingItems.clear();
    m_simplePing->start();
}

STDPingItem STDPingServices::makeItem(STDPingItem::Status status) const
{
    STDPingItem item;
    item.status = status;
    item.originalAddress = m_address;
    item.IPAddress = m_simplePing->IPAddress();
    return item;
}

void STDPingServices::report(const STDPingItem &item, bool withItems)
{
    if (m_callbackHandler)
        m_callbackHandler(item, withItems ? std::optional<QList<STDPingItem>>(m_pingItems) : std::nullopt);
}

void STDPingServices::didStartWithAddress(STSimplePing *, const QByteArray &)
{
    if (!m_running)
        return;
    const QByteArray packet = m_simplePing->packetWithPingData();
    // Every reping brings the pinger here again; the flag keeps the start result to one per run.
    // With the default payload the length is 64 − 8 = 56.
    if (!m_hasStarted) {
        STDPingItem item = makeItem(STDPingItem::DidStart);
        item.dateBytesLength = quint64(packet.size() - PingPacket::kHeaderLength);
        m_hasStarted = true;
        report(item, false);
    }
    // Set before sending, since a send failure is reported from inside sendPacket and clears it.
    m_awaitingReply = true;
    m_simplePing->sendPacket(packet);
    // A failed send has already given this request its result.
    if (m_awaitingReply)
        m_timeoutTimer->start(int(m_timeoutMilliseconds), [this] { timeoutActionFired(); });
}

void STDPingServices::didSendPacket(STSimplePing *, const QByteArray &, quint16 sequenceNumber)
{
    // Kept for the results that carry no number of their own: unexpected packets and time-outs.
    m_sequenceNumber = sequenceNumber;
}

bool STDPingServices::endRequest()
{
    // Whichever of reply, unexpected packet, send failure or timeout comes first wins; the others
    // find no request under way and are dropped.
    if (!m_running || !m_awaitingReply)
        return false;
    m_awaitingReply = false;
    m_timeoutTimer->stop();
    return true;
}

void STDPingServices::didFailToSendPacket(STSimplePing *, const QByteArray &, quint16 sequenceNumber,
                                          const PingError &)
{
    if (!endRequest())
        return;
    m_sequenceNumber = sequenceNumber;
    STDPingItem item = makeItem(STDPingItem::DidFailToSendPacket);
    item.ICMPSequence = sequenceNumber;
    handlePingItem(item);
}

void STDPingServices::didReceivePingResponsePacket(STSimplePing *, const QByteArray &packet, int timeToLive,
                                                   quint16 sequenceNumber, double timeElapsed)
{
    if (!endRequest())
        return;
    STDPingItem item = makeItem(STDPingItem::DidReceivePacket);
    item.dateBytesLength = quint64(packet.size());
    item.timeToLive = timeToLive;
    // The pinger gives seconds: 0.0125 becomes 12.5 ms.
    item.timeMilliseconds = timeElapsed * 1000.0;
    item.ICMPSequence = sequenceNumber;
    handlePingItem(item);
}

void STDPingServices::didReceiveUnexpectedPacket(STSimplePing *, const QByteArray &)
{
    if (!endRequest())
        return;
    STDPingItem item = makeItem(STDPingItem::DidReceiveUnexpectedPacket);
    item.ICMPSequence = m_sequenceNumber;
    handlePingItem(item);
}

void STDPingServices::timeoutActionFired()
{
    if (!endRequest())
        return;
    STDPingItem item = makeItem(STDPingItem::DidTimeout);
    item.ICMPSequence = m_sequenceNumber;
    // Stopping closes the socket, so a reply arriving late is never read.
    m_simplePing->stop();
    handlePingItem(item);
}

void STDPingServices::handlePingItem(const STDPingItem &item)
{
    // Only replies and time-outs are stored, so the statistics count just these.
    if (item.status == STDPingItem::DidReceivePacket || item.status == STDPingItem::DidTimeout)
        m_pingItems.append(item);
    // With the default maximum of 100, results 1 to 99 schedule a follow-up and the 100th ends the
    // run; a maximum of 1 ends it at the first result.
    if (m_repingTimes < m_maximumPingTimes - 1) {
        report(item, true);
        ++m_repingTimes;
        m_repingTimer->start(kRepingIntervalMs, [this] { reping(); });
    } else {
        report(item, true);
        cancel();
    }
}

void STDPingServices::reping()
{
    if (!m_running)
        return;
    // Stop comes first because start is ignored while an address is held.
    m_simplePing->stop();
    m_simplePing->start();
}

void STDPingServices::cancel()
{
    m_awaitingReply = false;
    m_timeoutTimer->stop();
    // A pending follow-up request would start the run again.
    m_repingTimer->stop();
    m_simplePing->stop();
    // Everything is stopped even when the run is not running, but only a running run gets its
    // Finished result, so a second cancel reports nothing.
    const bool wasRunning = m_running;
    m_running = false;
    if (!wasRunning)
        return;
    m_pingItems.append(makeItem(STDPingItem::Finished));
    report(m_pingItems.last(), true);
}

void STDPingServices::didFailWithError(STSimplePing *, const PingError &error)
{
    if (!m_running)
        return;
    m_awaitingReply = false;
    m_timeoutTimer->stop();
    m_repingTimer->stop();
    // The pinger has stopped and forgotten its address; name the host.
    const QString host = m_simplePing->IPAddress().isEmpty() ? m_simplePing->hostName() : m_simplePing->IPAddress();
    m_simplePing->stop();
    m_running = false;
    // The Error result is reported but not stored; the Finished result that follows carries the
    // host and the system's words and is stored.
    report(makeItem(STDPingItem::Error), true);
    STDPingItem finished = makeItem(STDPingItem::Finished);
    finished.IPAddress = host;
    finished.errorText = error.text;
    m_pingItems.append(finished);
    report(finished, true);
}
