#pragma once

#include "push/JsonObjectStream.h"

#include <QObject>
#include <QQueue>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// The push socket: one TCP connection to the service on which the client
// announces who is signed in and the service says when the account signed in
// elsewhere. Messages are bare JSON objects with no framing.
//
// Reads follow writes: every write arms a read with the write's tag, and every
// completed read (one whole JSON object) re-arms a read with the same tag, so
// nothing is read before the first write of a connection. A disconnect while
// the program is active starts a reconnect timer that runs until data arrives.
class GCDSocketManager : public QObject
{
    Q_OBJECT
public:
    static constexpr long kLoginStateTag = 10001;
    static constexpr long kLoginStateAgainTag = 10002;
    static constexpr long kHeartBeatTag = 123;
    static constexpr long kPullTag = 200;
    static constexpr int kReconnectIntervalMs = 1500;
    static constexpr int kHeartBeatIntervalMs = 30000;

    GCDSocketManager(QString host, quint16 port, QObject *parent = nullptr);
    ~GCDSocketManager() override;

    // The process-wide manager, connecting to the API host on the push port.
    static GCDSocketManager &shareSocketManager();
    static void setSharedForTests(GCDSocketManager *manager);

    bool isSocketConnected() const;
    void connectToServer();
    void cutOffSocket();
    void netWorkChangedToState(bool connected);
    void sendDataToServer(const QByteArray &data, long tag);
    void reconnectServer();
    void startReconnectTimer();
    void stopReconnectTimer();
    bool isReconnecting() const;
    void startHeartBeatTimer();
    void stopHeartBeatTimer();
    void socketHeartBeat();
    void pullTheMsg();
    bool runningInForeground() const;
    void requestQRCode() {}
    void qrCodeLogin();

    bool haveSuccessConnected() const { return m_haveSuccessConnected; }
    qint64 reconnectCount() const { return m_reconnectCount; }

    // Each whole JSON object read, on the main thread.
    void setReadDataFromServerResponseBlock(std::function<void(const QByteArray &)> block);
    // After each successful connect, on the main thread.
    void setSocketConnectToHostBlock(std::function<void(const QString &host, quint16 port)> block);

    // Test seams: the reconnect interval and whether the program counts as active.
    void setReconnectIntervalMs(int ms);
    void setForegroundProvider(std::function<bool()> provider);

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void resetConnectionState();

    QString m_host;
    quint16 m_port;
    QTcpSocket m_socket;
    JsonObjectStream m_stream;
    QQueue<long> m_pendingReadTags;
    bool m_wasConnected = false;
    bool m_haveSuccessConnected = false;
    bool m_isNetWorkConnect = false;
    qint64 m_reconnectCount = 0;
    QTimer m_reconnectTimer;
    QTimer m_heartBeatTimer;
    std::function<void(const QByteArray &)> m_readBlock;
    std::function<void(const QString &, quint16)> m_connectBlock;
    std::function<bool()> m_foreground;
};
