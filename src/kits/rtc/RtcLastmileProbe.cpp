/*
 * Runs rounds while started: each round opens a web socket to the relay and, once it is connected,
 * pings kPings times at the given spacing. finishRound grades the pongs and is reached by the last
 * pong, by the deadline, or by an error before any ping was sent. The next round then follows
 * after the interval, and stop cancels the timers and the socket at any point.
 */
#include "kits/rtc/RtcLastmileProbe.h"

#include "kits/rtc/AgoraRtcEngineDelegate.h"
#include "kits/rtc/wire/RtcQuality.h"

#include <QWebSocket>

RtcLastmileProbe::RtcLastmileProbe(const QUrl &relay, Timing timing, QObject *parent)
    : QObject(parent)
    , m_relay(relay)
    , m_timing(timing)
{
    m_pingTimer.setInterval(timing.pingSpacingMs);
    connect(&m_pingTimer, &QTimer::timeout, this, &RtcLastmileProbe::sendPing);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &RtcLastmileProbe::finishRound);
    m_nextRound.setSingleShot(true);
    connect(&m_nextRound, &QTimer::timeout, this, &RtcLastmileProbe::startRound);
}

RtcLastmileProbe::~RtcLastmileProbe() = default;

void RtcLastmileProbe::start()
{
    if (m_running)
        return;
    m_running = true;
    startRound();
}

void RtcLastmileProbe::stop()
{
    m_running = false;
    m_pingTimer.stop();
    m_deadline.stop();
    m_nextRound.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // Deleted later, since this can run inside one of the socket's own signals.
        m_socket.release()->deleteLater();
    }
}

void RtcLastmileProbe::startRound()
{
    // Without a usable address the round reports unknown quality at once and tries again after the
    // interval.
    if (!m_relay.isValid() || m_relay.host().isEmpty()) {
        emit qualityMeasured(AgoraNetworkQualityUnknown);
        m_nextRound.start(m_timing.intervalMs);
        return;
    }
    m_sent = 0;
    m_roundTrips.clear();
    m_socket = std::make_unique<QWebSocket>();
    QWebSocket *socket = m_socket.get();
    connect(socket, &QWebSocket::connected, this, [this] {
        sendPing();
        m_pingTimer.start();
    });
    connect(socket, &QWebSocket::pong, this, [this](quint64 elapsedMs, const QByteArray &) {
        // Qt measures the elapsed time for each pong, and it is kept as the round trip.
        m_roundTrips.append(int(elapsedMs));
        if (m_roundTrips.size() == kPings)
            finishRound();
    });
    // Once a ping has gone out, the round is left to the pongs or the deadline, so the pings
    // already sent are graded.
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this] {
        if (m_sent == 0)
            finishRound();
    });
    m_deadline.start(m_timing.resultWithinMs);
    socket->open(m_relay);
}

void RtcLastmileProbe::sendPing()
{
    // The timer keeps firing after the last ping, so it stops itself here.
    if (m_sent >= kPings) {
        m_pingTimer.stop();
        return;
    }
    ++m_sent;
    m_socket->ping();
}

void RtcLastmileProbe::finishRound()
{
    m_pingTimer.stop();
    m_deadline.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.release()->deleteLater();
    }
    // Pings never sent in time count as lost.
    const int quality = RtcQuality::ofPings(m_roundTrips, kPings);
    emit qualityMeasured(quality);
    // A stop called from a qualityMeasured handler clears m_running, so no further round starts.
    if (m_running)
        m_nextRound.start(m_timing.intervalMs);
}
