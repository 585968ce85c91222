/*
 * Keeps a TCP connection to the push service at the API host and push port. It retries on a timer
 * while the program is in front and sends a JSON heartbeat on another timer. Each write arms a
 * read tag; incoming bytes are split into objects by m_stream, and each object is paired with the
 * tag at the head of the queue before it goes to the read block. Network state, application state
 * and cutOffSocket decide when to connect, and tests can replace the shared instance.
 */
#include "push/GCDSocketManager.h"

#include "VantikoConfig.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
// When set, shareSocketManager returns this object instead of its static one; it is not owned
// here.
GCDSocketManager *g_sharedOverride = nullptr;
}

GCDSocketManager::GCDSocketManager(QString host, quint16 port, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_port(port)
{
    m_reconnectTimer.setInterval(kReconnectIntervalMs);
    m_heartBeatTimer.setInterval(kHeartBeatIntervalMs);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &GCDSocketManager::reconnectServer);
    connect(&m_heartBeatTimer, &QTimer::timeout, this, &GCDSocketManager::socketHeartBeat);
    connect(&m_socket, &QTcpSocket::connected, this, &GCDSocketManager::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &GCDSocketManager::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &GCDSocketManager::onDisconnected);
    // A connect that fails reports an error and never "disconnected": it counts
    // as a disconnect, so that retries go on while the service is down.
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (!m_wasConnected && m_socket.state() == QAbstractSocket::UnconnectedState)
            onDisconnected();
    });
    // Only a QGuiApplication reports state changes. Under a plain core application, returning to
    // the front never triggers a reconnect.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &GCDSocketManager::onApplicationStateChanged);
}

GCDSocketManager::~GCDSocketManager()
{
    // The socket is destroyed after the other members; it must not call back
    // into them when it closes.
    m_socket.disconnect(this);
    // abort closes the socket at once and drops unsent data, without waiting for the peer.
    m_socket.abort();
}

GCDSocketManager &GCDSocketManager::shareSocketManager()
{
    if (g_sharedOverride)
        return *g_sharedOverride;
    // Created on the first call from the host part of the API base address; it lives until the
    // program exits.
    static GCDSocketManager manager(QUrl(QString::fromLatin1(VantikoConfig::kApiBaseUrl)).host(),
                                    quint16(VantikoConfig::kPushPort));
    return manager;
}

void GCDSocketManager::setSharedForTests(GCDSocketManager *manager)
{
    g_sharedOverride = manager;
}

bool GCDSocketManager::isSocketConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void GCDSocketManager::connectToServer()
{
    // A connect while an attempt is under way (or connected) is refused, and
    // the first attempt goes on.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        return;
    m_socket.connectToHost(m_host, m_port);
}

void GCDSocketManager::cutOffSocket()
{
    // Everything is reset so the next connect starts afresh. The reconnect timer is stopped last
    // so that a disconnect reported during the abort leaves no retry running.
    m_reconnectCount = 0;
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    resetConnectionState();
    m_haveSuccessConnected = false;
    stopReconnectTimer();
}

void GCDSocketManager::netWorkChangedToState(bool connected)
{
    m_isNetWorkConnect = connected;
    // Losing the network stops retries but leaves an open socket as it is.
    if (connected)
        connectToServer();
    else
        stopReconnectTimer();
}

void GCDSocketManager::sendDataToServer(const QByteArray &data, long tag)
{
    if (!isSocketConnected())
        return;
    m_socket.write(data);
    // One tag per write: the next object decoded from the server is delivered against it.
    m_pendingReadTags.enqueue(tag);
    // Data that came before this read was armed is read now.
    if (m_socket.bytesAvailable() > 0)
        onReadyRead();
}

void GCDSocketManager::reconnectServer()
{
    // Each timer tick zeroes the count before trying again, so the count only records disconnects
    // since the last tick.
    m_reconnectCount = 0;
    connectToServer();
}

void GCDSocketManager::startReconnectTimer()
{
    if (!m_reconnectTimer.isActive())
        m_reconnectTimer.start();
}

void GCDSocketManager::stopReconnectTimer()
{
    m_reconnectTimer.stop();
}

bool GCDSocketManager::isReconnecting() const
{
    return m_reconnectTimer.isActive();
}

void GCDSocketManager::startHeartBeatTimer()
{
    // A heartbeat that is already running is left alone; starting one also stops reconnect
    // retries.
    if (m_heartBeatTimer.isActive())
        return;
    stopReconnectTimer();
    m_heartBeatTimer.start();
}

void GCDSocketManager::stopHeartBeatTimer()
{
    m_heartBeatTimer.stop();
}

void GCDSocketManager::socketHeartBeat()
{
    // The heartbeat is {"type":1} as indented JSON; sendDataToServer drops it while not connected.
    sendDataToServer(QJsonDocument(QJsonObject{{"type", 1}}).toJson(QJsonDocument::Indented), kHeartBeatTag);
}

void GCDSocketManager::pullTheMsg()
{
    // Arms one read for the next object without writing anything.
    if (isSocketConnected())
        m_pendingReadTags.enqueue(kPullTag);
}

bool GCDSocketManager::runningInForeground() const
{
    // A foreground provider set by tests takes precedence over the application state.
    if (m_foreground)
        return m_foreground();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void GCDSocketManager::qrCodeLogin()
{
    m_haveSuccessConnected = true;
}

void GCDSocketManager::setReadDataFromServerResponseBlock(std::function<void(const QByteArray &)> block)
{
    m_readBlock = std::move(block);
}

void GCDSocketManager::setSocketConnectToHostBlock(std::function<void(const QString &, quint16)> block)
{
    m_connectBlock = std::move(block);
}

void GCDSocketManager::setReconnectIntervalMs(int ms)
{
    m_reconnectTimer.setInterval(ms);
}

void GCDSocketManager::setForegroundProvider(std::function<bool()> provider)
{
    m_foreground = std::move(provider);
}

void GCDSocketManager::onConnected()
{
    m_wasConnected = true;
    if (m_connectBlock)
        m_connectBlock(m_host, m_port);
}

void GCDSocketManager::onReadyRead()
{
    // With no read armed, incoming bytes stay in the socket buffer until sendDataToServer queues a
    // tag and reads them.
    if (m_pendingReadTags.isEmpty())
        return;
    const QList<QByteArray> objects = m_stream.append(m_socket.readAll());
    for (const QByteArray &object : objects) {
        if (m_pendingReadTags.isEmpty())
            break;
        const long tag = m_pendingReadTags.dequeue();
        if (tag == kLoginStateTag)
            m_haveSuccessConnected = true;
        // The tag goes back to the tail, so the queue keeps its size and tags rotate. Example:
        // with tags [A,B] and three objects, the objects get A, B, A.
        m_pendingReadTags.enqueue(tag);
        if (m_readBlock)
            m_readBlock(object);
        // Any object read stops reconnect retries.
        stopReconnectTimer();
    }
}

void GCDSocketManager::onDisconnected()
{
    resetConnectionState();
    // A disconnect in the background is not retried; onApplicationStateChanged reconnects when the
    // program comes back to the front.
    if (runningInForeground()) {
        ++m_reconnectCount;
        startReconnectTimer();
    }
}

void GCDSocketManager::onApplicationStateChanged(Qt::ApplicationState state)
{
    // A disconnect while the program was in the background is not retried at
    // once; coming back to the front reconnects, so push messages do not stay
    // away for the rest of the day.
    if (state == Qt::ApplicationActive && m_isNetWorkConnect && !isSocketConnected())
        connectToServer();
}

void GCDSocketManager::resetConnectionState()
{
    m_wasConnected = false;
    // Armed reads and partly decoded data belong to the old connection and are dropped.
    m_pendingReadTags.clear();
    m_stream.clear();
}
