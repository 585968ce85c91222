#pragma once

#include "kits/rtc/wire/RtcPicturePieces.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>

class QJsonArray;
class QWebSocket;
class RtcMediaWriter;
class RtcPictureDecoder;

// The client side of the media relay for one joined channel
// (docs/media-relay-protocol.md). It joins, sends the local pictures and
// sound, decodes the remote pictures off the main thread (unreadable ones are
// skipped) and reports what the relay says. The relay is pinged; a connection
// that is lost, or from which nothing is heard for a while, is joined again
// silently, with a growing pause; meanwhile the local link reads as down. Each
// join answer is compared with the members known before, so whoever went
// while the connection was away is reported offline. Media waiting to be
// written is bounded and paced (RtcMediaWriter): sound first, pictures with
// what the link has left. Pictures waiting to be decoded are bounded.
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
    // How often the relay is pinged, and after how long without a word from
    // it (or without a join answer) the connection counts as lost.
    void setLiveness(int pingIntervalMs, int silenceMs);

    // Bytes of media not yet handed to the network: in the channel's own
    // queue and in the socket's buffer.
    qsizetype unsentBytes() const;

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
    void checkLiveness();
    void reconcileMembers(const QJsonArray &users);
    void noteVideoMuted(quint64 uid, bool muted);
    void sendJson(const QJsonObject &message);

    QUrl m_relay;
    Join m_join;
    std::unique_ptr<QWebSocket> m_socket;
    RtcMediaWriter *m_writer = nullptr; // the socket's child
    bool m_joined = false;
    bool m_leaving = false;
    bool m_refused = false;
    bool m_videoMuted = false;
    bool m_audioMuted = false;
    // The other members as last known, with whether each holds back video.
    QHash<quint64, bool> m_members;
    QList<int> m_rejoinDelays{250, 500, 1000, 2000, 4000};
    int m_attempt = 0;
    QTimer m_rejoin;
    int m_silenceMs = 4000;
    QTimer m_ping;
    QElapsedTimer m_lastHeard;
    QHash<quint64, RtcPictureAssembler> m_pictures; // by sender
    RtcPictureDecoder *m_decoder;
};
