#pragma once

#include "kits/signaling/SignalingTransport.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

// The signaling connection over a WebSocket (ws://, or wss:// with the normal
// certificate checks). Pings the service and takes it as dead after a silence.
class WebSocketSignalingTransport : public SignalingTransport
{
    Q_OBJECT

public:
    struct Timings
    {
        int pingIntervalMs;
        int deadPeerMs;
    };

    WebSocketSignalingTransport(const QUrl &url, Timings timings);
    ~WebSocketSignalingTransport() override;
    static SignalingTransportFactory factory(const QUrl &url, Timings timings);

    void open() override;
    void sendText(const QByteArray &frame) override;
    void close() override;

private:
    void heard();
    void checkLiveness();
    void reportClosed();

    QUrl m_url;
    Timings m_timings;
    QWebSocket m_socket;
    QTimer m_pingTimer;
    QElapsedTimer m_silence;
    bool m_closed = false;
};
