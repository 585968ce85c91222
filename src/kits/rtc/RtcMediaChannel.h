#pragma once

#include "foundation/Threads.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <memory>

class QWebSocket;

// The client side of the media relay for one joined channel
// (docs/media-relay-protocol.md). It joins, sends the local pictures and
// sound, decodes the remote pictures off the main thread (unreadable ones are
// skipped) and reports what the relay says. A lost connection is joined again
// silently, with a growing pause; meanwhile the local link reads as down.
// The channel key is never written to a log.
class RtcMediaChannel : public QObject
{
    Q_OBJECT

public:
    struct Join
    {
        QString token;
        QString channel;
        quint64 uid = 0;
    };

    RtcMediaChannel(const QUrl &relay, const Join &join, QObject *parent = nullptr);
    ~RtcMediaChannel() override;

    // Opens the connection and joins.
    void start();
    // Tells the relay and closes.
    void leave();
    bool isJoined() const { return m_joined; }

    void sendVideo(const QByteArray &jpeg, qint64 timestamp);
    // One RtcOpusFrame payload.
    void sendAudio(const QByteArray &opusFrame, qint64 timestamp);
    void setLocalMuted(std::optional<bool> video, std::optional<bool> audio);

    // Pauses before each re-join after a loss; the last one repeats.
    void setRejoinDelays(QList<int> delaysMs) { m_rejoinDelays = std::move(delaysMs); }

signals:
    void joined();
    void joinRefused(const QString &reason);
    void remoteVideoFrame(quint64 uid, const QImage &frame);
    // Sound of one of the relay's audio kinds.
    void remoteAudio(quint64 uid, quint8 kind, const QByteArray &payload);
    void remoteVideoMuted(quint64 uid, bool muted);
    void remoteOffline(quint64 uid, int reason);
    void networkQuality(quint64 uid, int txQuality, int rxQuality);

private:
    void connectSocket();
    void onText(const QString &text);
    void onBinary(const QByteArray &message);
    void onLost();
    void sendJson(const QJsonObject &message);

    QUrl m_relay;
    Join m_join;
    std::unique_ptr<QWebSocket> m_socket;
    bool m_joined = false;
    bool m_leaving = false;
    bool m_refused = false;
    bool m_videoMuted = false;
    bool m_audioMuted = false;
    QSet<quint64> m_videoMutedUids;
    QList<int> m_rejoinDelays{250, 500, 1000, 2000, 4000};
    int m_attempt = 0;
    QTimer m_rejoin;
    SerialQueue m_decoder;
};
