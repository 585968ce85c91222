#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>

class QWebSocket;

// Measures the link to the media relay: each round opens a connection, sends
// 5 pings 200 ms apart and grades the round trips and losses (RtcQuality).
// The first result comes within the time-out (6 when the relay is slow or
// unreachable), then one every interval; 0 at once when there is no address.
class RtcLastmileProbe : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        int resultWithinMs = 3000;
        int intervalMs = 2000;
        int pingSpacingMs = 200;
    };

    RtcLastmileProbe(const QUrl &relay, Timing timing, QObject *parent = nullptr);
    ~RtcLastmileProbe() override;

    void start();
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void qualityMeasured(int quality);

private:
    static constexpr int kPings = 5;

    void startRound();
    void sendPing();
    void finishRound();

    QUrl m_relay;
    Timing m_timing;
    bool m_running = false;
    std::unique_ptr<QWebSocket> m_socket;
    QTimer m_pingTimer;
    QTimer m_deadline;
    QTimer m_nextRound;
    int m_sent = 0;
    QList<int> m_roundTrips;
};
