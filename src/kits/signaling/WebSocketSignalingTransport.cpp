#include "kits/signaling/WebSocketSignalingTransport.h"

#include "kits/signaling/rules/SignalingProtocol.h"

WebSocketSignalingTransport::WebSocketSignalingTransport(const QUrl &url, Timings timings)
    : m_url(url)
    , m_timings(timings)
{
    m_socket.setParent(this);
    m_socket.setMaxAllowedIncomingMessageSize(SignalingProtocol::kMaxIncomingFrameBytes);
    m_socket.setMaxAllowedIncomingFrameSize(SignalingProtocol::kMaxIncomingFrameBytes);
    m_pingTimer.setInterval(m_timings.pingIntervalMs);
    connect(&m_pingTimer, &QTimer::timeout, this, &WebSocketSignalingTransport::checkLiveness);
    connect(&m_socket, &QWebSocket::connected, this, [this] {
        heard();
        m_pingTimer.start();
        emit opened();
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        heard();
        emit textReceived(text.toUtf8());
    });
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this] {
        heard();
        emit binaryReceived();
    });
    connect(&m_socket, &QWebSocket::pong, this, &WebSocketSignalingTransport::heard);
    connect(&m_socket, &QWebSocket::disconnected, this, &WebSocketSignalingTransport::reportClosed);
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] {
        // A failed connect reports an error but not always a disconnection.
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            reportClosed();
    });
}

WebSocketSignalingTransport::~WebSocketSignalingTransport()
{
    // A socket destroyed while connected reports its disconnection from its
    // own destructor, after the ping timer is gone: no handler of this
    // transport may run then, and a transport given up reports no close.
    m_socket.disconnect(this);
}

SignalingTransportFactory WebSocketSignalingTransport::factory(const QUrl &url, Timings timings)
{
    return [url, timings] { return std::make_unique<WebSocketSignalingTransport>(url, timings); };
}

void WebSocketSignalingTransport::open()
{
    m_socket.open(m_url);
}

void WebSocketSignalingTransport::sendText(const QByteArray &frame)
{
    m_socket.sendTextMessage(QString::fromUtf8(frame));
}

void WebSocketSignalingTransport::close()
{
    m_closed = true;
    m_pingTimer.stop();
    connect(&m_socket, &QWebSocket::disconnected, this, &QObject::deleteLater);
    // A service that never answers the closing handshake does not keep it.
    QTimer::singleShot(m_timings.deadPeerMs, this, &QObject::deleteLater);
    m_socket.close();
}

void WebSocketSignalingTransport::heard()
{
    m_silence.restart();
}

void WebSocketSignalingTransport::checkLiveness()
{
    if (m_silence.elapsed() > m_timings.deadPeerMs) {
        m_socket.abort();
        reportClosed();
        return;
    }
    m_socket.ping();
}

void WebSocketSignalingTransport::reportClosed()
{
    if (m_closed)
        return;
    m_closed = true;
    m_pingTimer.stop();
    if (m_socket.closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        emit frameTooLarge();
    emit closed();
}
