/*
 * Relays media between the WebSocket members of each lesson channel. Raw TCP sockets arrive
 * through accept or the relay's own listen, a QWebSocketServer that never listens upgrades them,
 * and each becomes a Member keyed by its socket. Text messages drive join, mute and leave; binary
 * ones carry media that forward stamps, counts and queues on the writer of every other member. The
 * scripted teacher is an extra Member with no socket or writer, fed by MediaTeacher. A 2 s tick
 * drops silent members, pings the rest and reports link quality, while m_received keeps per-uid
 * statistics for the test control.
 */
#include "media/MediaRelay.h"

#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcMediaWriter.h"
#include "kits/rtc/wire/RtcPicturePieces.h"
#include "kits/rtc/wire/RtcQuality.h"
#include "media/MediaTeacher.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Silence is only checked on a tick, so a member is cut between 6 and 8 s after it was last heard.
// The pings sent on each tick let a live peer's pong count as heard.
constexpr int kTickMs = 2000;
constexpr int kSilenceMs = 6000;
// A picture the relay puts back together fits in each member's queue beside
// the newest one, so none is put together only to be dropped there.
static_assert(RtcPictureAssembler::kMaxPictureBytes * RtcSendQueue::kMaxPictures <= RtcSendQueue::kMaxBytes);

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

std::optional<bool> flag(const QJsonObject &object, const char *key)
{
    // A missing or non-boolean value gives nullopt, which setMuted treats as leaving that setting
    // unchanged.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

} // namespace

struct MediaRelay::Member
{
    QWebSocket *socket = nullptr; // none for the scripted teacher
    // This is also null for the scripted teacher, which is how sendJson and forward skip it.
    RtcMediaWriter *writer = nullptr; // the socket's child
    RtcPictureAssembler pictures; // of the pieces it sends
    QString channel;
    quint64 uid = 0;
    bool joined = false;
    bool videoMuted = false;
    bool audioMuted = false;
    // The timer is restarted only while the member is joined; the member is dropped once it passes
    // kSilenceMs.
    QElapsedTimer heard;
};

MediaRelay::MediaRelay(const SeedData &seed, QObject *parent)
    : QObject(parent)
    , m_seed(seed)
{
    // This server never listens. It only completes handshakes on sockets given to handleConnection
    // and queues the results for the newConnection handler below.
    m_handshakes = std::make_unique<QWebSocketServer>(QStringLiteral("vantiko-devservice"),
                                                      QWebSocketServer::NonSecureMode);
    connect(m_handshakes.get(), &QWebSocketServer::newConnection, this, [this] {
        while (m_handshakes->hasPendingConnections())
            acceptMember(m_handshakes->nextPendingConnection());
    });
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &MediaRelay::tick);
    m_tick.start();
    m_clock.start();
}

MediaRelay::~MediaRelay()
{
    for (Member *member : std::as_const(m_members)) {
        // The relay's handlers are cut before the socket is deleted, so the disconnected handler
        // cannot run here, delete the member a second time or edit m_members during the loop.
        member->socket->disconnect(this);
        delete member->socket;
        delete member;
    }
}

quint16 MediaRelay::listen(const QHostAddress &host, quint16 port, QString *errorText)
{
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(host, port)) {
        *errorText = QStringLiteral("cannot listen for media on %1:%2: %3")
                         .arg(host.toString())
                         .arg(port)
                         .arg(server->errorString());
        return 0;
    }
    connect(server.get(), &QTcpServer::newConnection, this, [this, raw = server.get()] {
        while (raw->hasPendingConnections())
            accept(raw->nextPendingConnection());
    });
    // The server is kept only after a successful listen; on failure it is destroyed on return.
    // serverPort gives the bound port, which is the chosen one when port is 0.
    m_ownServer = std::move(server);
    return m_ownServer->serverPort();
}

void MediaRelay::accept(QTcpSocket *socket)
{
    // A WebSocket that a server upgrades does not own its TCP socket, so its
    // writer cannot reach it: the unsent bytes are limited here, before the
    // handshake.
    RtcMediaWriter::limitUnsent(*socket);
    m_handshakes->handleConnection(socket);
}

void MediaRelay::acceptMember(QWebSocket *socket)
{
    // The socket arrives as a child of m_handshakes. Unparenting it leaves m_members and the
    // disconnected handler below as its only owners.
    socket->setParent(nullptr);
    socket->setMaxAllowedIncomingMessageSize(RtcMediaPacket::kMaxMessageSize);
    socket->setMaxAllowedIncomingFrameSize(RtcMediaPacket::kMaxMessageSize);
    auto *member = new Member;
    member->socket = socket;
    member->writer = new RtcMediaWriter(socket);
    member->heard.start();
    m_members.insert(socket, member);

    // Only a joined member is heard, so a connection that does not join (or
    // leaves) is cut for silence whatever it sends; joining counts as heard.
    connect(socket, &QWebSocket::textMessageReceived, this, [this, member](const QString &message) {
        hear(*member);
        onText(member, message);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, member](const QByteArray &message) {
        hear(*member);
        onBinary(member, message);
    });
    connect(socket, &QWebSocket::pong, this, [member] { hear(*member); });
    // part does nothing for a member that already left. deleteLater is used because the socket is
    // still emitting this signal.
    connect(socket, &QWebSocket::disconnected, this, [this, socket, member] {
        part(member, 1);
        m_members.remove(socket);
        delete member;
        socket->deleteLater();
    });
}

void MediaRelay::onText(Member *member, const QString &message)
{
    // Invalid JSON yields an empty object, so the type is empty and the message is ignored.
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString type = text(object, "type");
    // mute counts only once the member has joined. leave parts with reason 0 but keeps the
    // connection open, so the same socket may join again.
    if (type == u"join")
        join(member, object);
    else if (type == u"mute" && member->joined)
        setMuted(member, flag(object, "video"), flag(object, "audio"));
    else if (type == u"leave")
        part(member, 0);
}

void MediaRelay::join(Member *member, const QJsonObject &message)
{
    auto refuse = [&](const QString &reason) {
        sendJson(*member, {{QStringLiteral("type"), QStringLiteral("join_fail")},
                           {QStringLiteral("reason"), reason}});
    };
    if (member->joined)
        return refuse(QStringLiteral("already joined"));
    const QString channel = text(message, "channel");
    const QJsonValue uidValue = message.value(QLatin1String("uid"));
    // Only a positive JSON number is accepted, and any fraction is cut off: 42.7 gives 42. The
    // string "42" or -1 gives 0, which is refused as not a participant.
    const quint64 uid = uidValue.isDouble() && uidValue.toDouble() > 0 ? quint64(uidValue.toDouble()) : 0;
    const Lesson *lesson = m_seed.lessonByChannel(channel);
    // An unknown channel and a wrong token get the same answer.
    if (!lesson || text(message, "token") != lesson->channelKey())
        return refuse(QStringLiteral("bad channel or key"));
    if (uid == 0 || !m_seed.participantsOf(*lesson).contains(uid))
        return refuse(QStringLiteral("not a participant"));

    // A member re-joining before its old connection was found dead takes its place.
    for (Member *other : channelMembers(channel)) {
        // The teacher has no socket, so it is never displaced here. part comes first so the others
        // hear offline at once; the abort's later disconnected finds the member already parted and
        // does not repeat it.
        if (other->uid == uid && other->socket) {
            part(other, 1);
            other->socket->abort();
        }
    }
    // The list is built after the displacement and before this member joins, so users holds
    // neither the old connection nor the member itself.
    QJsonArray users;
    for (const Member *other : channelMembers(channel))
        users.append(userState(*other));
    member->channel = channel;
    member->uid = uid;
    member->joined = true;
    member->videoMuted = false;
    member->audioMuted = false;
    hear(*member);
    sendJson(*member, {{QStringLiteral("type"), QStringLiteral("joined")},
                       {QStringLiteral("channel"), channel},
                       {QStringLiteral("uid"), double(uid)},
                       {QStringLiteral("users"), users}});
    announce(*member);
}

void MediaRelay::announce(const Member &member)
{
    QJsonObject message = userState(member);
    message.insert(QStringLiteral("type"), QStringLiteral("online"));
    for (const Member *other : channelMembers(member.channel)) {
        if (other != &member)
            sendJson(*other, message);
    }
}

void MediaRelay::hear(Member &member)
{
    if (member.joined)
        member.heard.restart();
}

void MediaRelay::setMuted(Member *member, std::optional<bool> video, std::optional<bool> audio)
{
    // An absent flag keeps the current setting. The others are told even when nothing changed.
    member->videoMuted = video.value_or(member->videoMuted);
    member->audioMuted = audio.value_or(member->audioMuted);
    QJsonObject message = userState(*member);
    message.insert(QStringLiteral("type"), QStringLiteral("muted"));
    for (const Member *other : channelMembers(member->channel)) {
        if (other != member)
            sendJson(*other, message);
    }
}

void MediaRelay::part(Member *member, int reason)
{
    // This returns early for a member that is not joined, so a second part (leave, then
    // disconnect) sends nothing.
    if (!member->joined)
        return;
    member->joined = false;
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("offline")},
                              {QStringLiteral("uid"), double(member->uid)},
                              {QStringLiteral("reason"), reason}};
    // The member has already left channelMembers here. Each remaining member's writer is told to
    // drop the pictures it holds from this uid.
    for (const Member *other : channelMembers(member->channel)) {
        if (other->writer)
            other->writer->dropPicturesOf(member->uid);
        sendJson(*other, message);
    }
}

void MediaRelay::onBinary(Member *member, const QByteArray &message)
{
    if (!member->joined)
        return;
    std::optional<RtcMediaPacket> packet = RtcMediaPacket::decode(message);
    if (!packet || !packet->isMedia())
        return;
    // A picture in pieces is forwarded once whole: each member's writer cuts
    // it again to suit that member's link.
    if (packet->kind == RtcMediaPacket::VideoPiece) {
        // Nothing is returned until a picture's last piece arrives. Assembly is per sending
        // member.
        std::optional<QByteArray> picture = member->pictures.add(packet->payload);
        if (!picture)
            return;
        packet->kind = RtcMediaPacket::Video;
        packet->payload = *picture;
    }
    forward(*member, std::move(*packet));
}

void MediaRelay::count(quint64 uid, const RtcMediaPacket &packet)
{
    Received &received = m_received[uid];
    const qint64 now = m_clock.elapsed();
    if (packet.kind == RtcMediaPacket::Video) {
        // firstVideo starts on the first picture, so lastVideoMs is measured from that picture
        // rather than from the relay's start.
        if (!received.firstVideo.isValid())
            received.firstVideo.start();
        received.lastVideoMs = received.firstVideo.elapsed();
        ++received.videoFrames;
        received.lastPicture = packet.payload;
        received.traffic.addPicture(now, packet.payload.size());
        return;
    }
    ++received.audioFrames;
    received.traffic.addAudio(now, packet.payload.size());
    // Larger sound packets are counted but not kept. The list holds the newest 150 packets and
    // drops the oldest.
    if (packet.payload.size() <= kMaxRecentSoundBytes) {
        received.recentSound.append({packet.kind, packet.payload});
        if (received.recentSound.size() > kRecentSoundPackets)
            received.recentSound.removeFirst();
    }
}

void MediaRelay::forward(const Member &from, RtcMediaPacket packet)
{
    // Held-back media is dropped before counting, so a muted member's packets never show in
    // received().
    if ((packet.kind == RtcMediaPacket::Video && from.videoMuted) || (packet.isAudio() && from.audioMuted))
        return;
    // The sender's uid replaces whatever the packet carried, so a member's media is always
    // attributed to its own uid.
    packet.uid = from.uid;
    count(from.uid, packet);
    // Sound is encoded once for all receivers, while each writer gets the picture as a packet.
    const QByteArray sound = packet.isAudio() ? packet.encode() : QByteArray();
    for (const Member *other : channelMembers(from.channel)) {
        if (other == &from || !other->writer)
            continue;
        if (packet.isAudio())
            other->writer->sendSound(sound);
        else
            other->writer->sendPicture(packet);
    }
}

void MediaRelay::tick()
{
    // Silent members are dropped; the others are pinged and told how every
    // member's link is doing (their own as uid 0).
    const QList<Member *> members = m_members.values();
    for (Member *member : members) {
        // This also cuts a connection that never joined: its heard timer started at accept and is
        // never restarted.
        if (member->heard.elapsed() > kSilenceMs) {
            part(member, 1);
            member->socket->abort();
            continue;
        }
        member->writer->ping();
    }
    for (const Member *member : std::as_const(m_members)) {
        if (!member->joined)
            continue;
        for (const Member *other : channelMembers(member->channel)) {
            // The teacher, which has no writer, reports a round trip of 0, and a negative round
            // trip is clamped to 0. The same quality is sent as both tx and rx.
            const qint64 roundTripMs = other->writer ? std::max<qint64>(0, other->writer->roundTripMs()) : 0;
            const int quality = RtcQuality::fromRoundTrip(int(roundTripMs));
            sendJson(*member, {{QStringLiteral("type"), QStringLiteral("quality")},
                               {QStringLiteral("uid"), other == member ? 0.0 : double(other->uid)},
                               {QStringLiteral("tx"), quality},
                               {QStringLiteral("rx"), quality}});
        }
    }
}

void MediaRelay::sendJson(const Member &member, const QJsonObject &message)
{
    // Messages go out as compact JSON text, and the teacher, which has no writer, gets nothing.
    if (member.writer)
        member.writer->sendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

QList<MediaRelay::Member *> MediaRelay::channelMembers(const QString &channel) const
{
    QList<Member *> members;
    for (Member *member : std::as_const(m_members)) {
        if (member->joined && member->channel == channel)
            members.append(member);
    }
    if (m_teacher && m_teacher->joined && m_teacher->channel == channel)
        members.append(m_teacher.get());
    return members;
}

QJsonObject MediaRelay::userState(const Member &member)
{
    return {{QStringLiteral("uid"), double(member.uid)},
            {QStringLiteral("video"), !member.videoMuted},
            {QStringLiteral("audio"), !member.audioMuted}};
}

bool MediaRelay::teacherJoin(const Lesson &lesson)
{
    // Leaving first means a second join replaces the teacher, so the others see offline and then
    // online.
    teacherLeave();
    m_teacher = std::make_unique<Member>();
    m_teacher->channel = lesson.commChannelId;
    m_teacher->uid = lesson.teacher.agoraUid;
    m_teacher->joined = true;
    // The teacher is announced before its media starts, so the others hear online before any of
    // its packets.
    announce(*m_teacher);
    m_teacherMedia = std::make_unique<MediaTeacher>(lesson.teacher.name, [this](const RtcMediaPacket &packet) {
        if (m_teacher)
            forward(*m_teacher, packet);
    });
    return true;
}

void MediaRelay::teacherMute(std::optional<bool> video, std::optional<bool> audio)
{
    if (m_teacher)
        setMuted(m_teacher.get(), video, audio);
}

void MediaRelay::teacherLeave()
{
    if (!m_teacher)
        return;
    // Media is stopped before part, so no teacher packet follows the offline message.
    m_teacherMedia.reset();
    part(m_teacher.get(), 0);
    m_teacher.reset();
}

int MediaRelay::drop(quint64 uid)
{
    int dropped = 0;
    // A uid of 0 means everyone: the teacher is parted with reason 1 and every socket, joined or
    // not, is aborted. The count therefore includes connections that never joined.
    if (m_teacher && (uid == 0 || uid == m_teacher->uid)) {
        m_teacherMedia.reset();
        part(m_teacher.get(), 1);
        m_teacher.reset();
        ++dropped;
    }
    const QList<Member *> members = m_members.values();
    for (Member *member : members) {
        if (uid != 0 && member->uid != uid)
            continue;
        member->socket->abort();
        ++dropped;
    }
    return dropped;
}

QJsonObject MediaRelay::received() const
{
    QJsonObject answer;
    const qint64 now = m_clock.elapsed();
    for (auto it = m_received.constBegin(); it != m_received.constEnd(); ++it) {
        const Received &r = it.value();
        const MediaTraffic::Rates rates = r.traffic.rates(now);
        // The last picture's size from its header; none yet, or unreadable, is 0 x 0.
        QSize size(0, 0);
        if (!r.lastPicture.isEmpty()) {
            QBuffer picture;
            picture.setData(r.lastPicture);
            size = QImageReader(&picture, "JPG").size().expandedTo(size);
        }
        // The rate counts frames after the first over the time since it. For example, 31 pictures
        // with the last at 2000 ms give 30 * 1000 / 2000 = 15 fps, and a single picture gives 0.
        const double fps = r.videoFrames > 1 && r.lastVideoMs > 0
                               ? (r.videoFrames - 1) * 1000.0 / r.lastVideoMs
                               : 0.0;
        // Keys are uids written as decimal text, because JSON object keys are strings.
        answer.insert(QString::number(it.key()),
                      QJsonObject{{QStringLiteral("video"), r.videoFrames},
                                  {QStringLiteral("audio"), r.audioFrames},
                                  {QStringLiteral("videoFps"), fps},
                                  {QStringLiteral("lastPicture"), QString::fromLatin1(r.lastPicture.toBase64())},
                                  {QStringLiteral("audioKbps"), rates.audioKbps},
                                  {QStringLiteral("videoKbps"), rates.videoKbps},
                                  {QStringLiteral("width"), size.width()},
                                  {QStringLiteral("height"), size.height()},
                                  {QStringLiteral("fps"), rates.picturesPerSecond}});
    }
    return answer;
}

QJsonObject MediaRelay::recentSound(quint64 uid) const
{
    QJsonArray packets;
    // An unknown uid gives a default entry, and so an empty list.
    for (const auto &[kind, payload] : m_received.value(uid).recentSound)
        packets.append(QJsonObject{{QStringLiteral("kind"), kind},
                                   {QStringLiteral("payload"), QString::fromLatin1(payload.toBase64())}});
    return {{QStringLiteral("packets"), packets}};
}
