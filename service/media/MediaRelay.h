#pragma once

#include "SeedData.h"
#include "media/MediaTraffic.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <memory>

class QHostAddress;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class MediaTeacher;
struct RtcMediaPacket;
struct Lesson;

// The lesson's media relay: each member of a channel sends its camera pictures
// and microphone sound, and the relay forwards them to the other members
// (protocol in docs/media-relay-protocol.md). The scripted teacher takes part
// as a member without a connection.
class MediaRelay : public QObject
{
    Q_OBJECT

public:
    // What the relay has received from one uid since it started.
    struct Received
    {
        int videoFrames = 0;
        int audioFrames = 0;
        QByteArray lastPicture; // JPEG
        QElapsedTimer firstVideo;
        qint64 lastVideoMs = 0; // since firstVideo
        MediaTraffic traffic;
        // The newest sound packets as they came (kind, payload), at most
        // kRecentSoundPackets of at most kMaxRecentSoundBytes each.
        QList<QPair<quint8, QByteArray>> recentSound;
    };
    static constexpr int kRecentSoundPackets = 150; // 3 s of 20 ms packets
    static constexpr int kMaxRecentSoundBytes = 4096;

    // Keeps its own copy of the seed: it checks joins against the lessons.
    explicit MediaRelay(const SeedData &seed, QObject *parent = nullptr);
    ~MediaRelay() override;

    // Takes a connection whose WebSocket handshake is still unread in it (the
    // relay owns it from now on).
    void accept(QTcpSocket *socket);
    // Listens on a port of its own as well (0 picks one); answers the port or 0.
    quint16 listen(const QHostAddress &host, quint16 port, QString *errorText);

    // The scripted teacher: joins the lesson's channel and sends its moving
    // picture and tone; mute stops one kind and tells the others; leave goes.
    bool teacherJoin(const Lesson &lesson);
    void teacherMute(std::optional<bool> video, std::optional<bool> audio);
    void teacherLeave();

    // Cuts every connection (or one uid's) without a word; answers how many.
    int drop(quint64 uid = 0);
    // {"<uid>": {"video": n, "audio": n, "videoFps": f, "lastPicture": base64 JPEG,
    //  "audioKbps": f, "videoKbps": f, "width": n, "height": n, "fps": f}}
    QJsonObject received() const;
    // {"packets": [{"kind": k, "payload": base64}]}: the newest sound from uid.
    QJsonObject recentSound(quint64 uid) const;

private:
    struct Member;

    void acceptMember(QWebSocket *socket);
    void onText(Member *member, const QString &text);
    void onBinary(Member *member, const QByteArray &message);
    void join(Member *member, const QJsonObject &message);
    // Tells the channel's other members that the member joined, with what it sends.
    void announce(const Member &member);
    static void hear(Member &member);
    void setMuted(Member *member, std::optional<bool> video, std::optional<bool> audio);
    // Takes the member out of its channel and tells the others (reason 0 left, 1 dropped).
    void part(Member *member, int reason);
    // Counts what arrives from a uid for received() and recentSound().
    void count(quint64 uid, const RtcMediaPacket &packet);
    // Unless the member holds back its kind: stamps the member's uid over the
    // packet's, counts it and hands it to the writer of each of the channel's
    // other members (sound first, pictures paced to that member's link).
    void forward(const Member &from, RtcMediaPacket packet);
    void tick();
    void sendJson(const Member &member, const QJsonObject &message);
    QList<Member *> channelMembers(const QString &channel) const;
    static QJsonObject userState(const Member &member);

    const SeedData m_seed;
    QHash<QWebSocket *, Member *> m_members; // by connection; the teacher has none
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<MediaTeacher> m_teacherMedia;
    QHash<quint64, Received> m_received;
    QElapsedTimer m_clock;
    std::unique_ptr<QWebSocketServer> m_handshakes; // listens nowhere: answers handshakes
    std::unique_ptr<QTcpServer> m_ownServer;
    QTimer m_tick;
};
