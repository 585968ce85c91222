/*
 * Keeps one member's web socket session with the media relay. connectSocket opens the socket and
 * joins with the token, and onText follows the relay's members, mutes and quality. onBinary passes
 * on audio and reassembles pictures of known members for the decoder, and sendVideo and sendAudio
 * go out through the writer only while joined. A lost link, whether a disconnect or silence longer
 * than the limit, clears that state and rejoins after a delay from m_rejoinDelays, unless leave
 * was called or the join was refused.
 */
#include "kits/rtc/RtcMediaChannel.h"

#include "kits/rtc/AgoraRtcEngineDelegate.h"
#include "kits/rtc/RtcPictureDecoder.h"
#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcMediaWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcMedia, "vantiko.rtc.media")

RtcMediaChannel::RtcMediaChannel(const QUrl &relay, const Join &join, QObject *parent)
    : QObject(parent)
    , m_relay(relay)
    , m_join(join)
    , m_decoder(new RtcPictureDecoder(this))
{
    // The rejoin timer opens a fresh socket once per loss, and the ping timer checks for silence
    // every interval, one second unless setLiveness changes it.
    m_rejoin.setSingleShot(true);
    connect(&m_rejoin, &QTimer::timeout, this, &RtcMediaChannel::connectSocket);
    m_ping.setInterval(1000);
    connect(&m_ping, &QTimer::timeout, this, &RtcMediaChannel::checkLiveness);
    connect(m_decoder, &RtcPictureDecoder::decoded, this, &RtcMediaChannel::remoteVideoFrame);
}

RtcMediaChannel::~RtcMediaChannel()
{
    if (m_socket) {
        // Disconnected first, so the disconnect that abort causes does not reach onLost during
        // destruction.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void RtcMediaChannel::setLiveness(int pingIntervalMs, int silenceMs)
{
    m_ping.setInterval(pingIntervalMs);
    m_silenceMs = silenceMs;
}

qsizetype RtcMediaChannel::unsentBytes() const
{
    return m_writer ? m_writer->unsentBytes() : 0;
}

void RtcMediaChannel::start()
{
    qCInfo(lcMedia) << "joining channel" << m_join.channel << "as" << m_join.uid;
    connectSocket();
}

void RtcMediaChannel::connectSocket()
{
    // The old socket is silenced before it is aborted, so its disconnect does not start a second
    // rejoin, and it is deleted later in case its own signal led here.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.release()->deleteLater();
    }
    m_socket = std::make_unique<QWebSocket>();
    m_socket->setMaxAllowedIncomingMessageSize(RtcMediaPacket::kMaxMessageSize);
    // A new writer goes with each socket, so nothing queued for an old connection is sent on the
    // new one.
    m_writer = new RtcMediaWriter(m_socket.get());
    connect(m_socket.get(), &QWebSocket::connected, this, [this] {
        sendJson({{QStringLiteral("type"), QStringLiteral("join")},
                  {QStringLiteral("token"), m_join.token},
                  {QStringLiteral("channel"), m_join.channel},
                  {QStringLiteral("uid"), double(m_join.uid)}});
    });
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &RtcMediaChannel::onText);
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this, &RtcMediaChannel::onBinary);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &RtcMediaChannel::onLost);
    connect(m_socket.get(), &QWebSocket::pong, this, [this] { m_lastHeard.start(); });
    // Silence is counted from the moment the socket opens, so a relay that never answers is also
    // dropped after m_silenceMs.
    m_lastHeard.start();
    m_ping.start();
    m_socket->open(m_relay);
}

void RtcMediaChannel::checkLiveness()
{
    // Any text, binary message or pong restarts m_lastHeard; if none came within m_silenceMs, the
    // link counts as lost and is rebuilt through onLost.
    if (m_lastHeard.hasExpired(m_silenceMs)) {
        qCInfo(lcMedia) << "nothing heard from the media relay for" << m_lastHeard.elapsed() << "ms";
        m_socket->disconnect(this);
        m_socket->abort();
        onLost();
    } else {
        m_writer->ping();
    }
}

void RtcMediaChannel::leave()
{
    // Set before anything else, so that the disconnect from closing cannot lead onLost into a
    // rejoin.
    m_leaving = true;
    m_rejoin.stop();
    m_ping.stop();
    if (m_socket && m_joined)
        sendJson({{QStringLiteral("type"), QStringLiteral("leave")}});
    m_joined = false;
    if (m_socket) {
        m_socket->disconnect(this);
        // Closed rather than aborted, so the leave message can still go out before the socket
        // goes.
        m_socket->close();
        m_socket.release()->deleteLater();
        m_writer = nullptr;
    }
}

void RtcMediaChannel::sendVideo(const QByteArray &jpeg, qint64 timestamp)
{
    if (!m_joined || m_videoMuted)
        return;
    m_writer->sendPicture(RtcMediaPacket{RtcMediaPacket::Video, 0, timestamp, jpeg});
}

void RtcMediaChannel::sendAudio(const QByteArray &opusFrame, qint64 timestamp)
{
    if (!m_joined || m_audioMuted)
        return;
    // Sound goes to the writer already encoded as a packet, while a picture goes to it as a
    // packet.
    m_writer->sendSound(RtcMediaPacket{RtcMediaPacket::OpusAudio, 0, timestamp, opusFrame}.encode());
}

void RtcMediaChannel::setLocalMuted(std::optional<bool> video, std::optional<bool> audio)
{
    // A missing value keeps the current state; with both missing the call just sends the current
    // state again.
    m_videoMuted = video.value_or(m_videoMuted);
    m_audioMuted = audio.value_or(m_audioMuted);
    if (m_joined)
        sendJson({{QStringLiteral("type"), QStringLiteral("mute")},
                  {QStringLiteral("video"), m_videoMuted},
                  {QStringLiteral("audio"), m_audioMuted}});
}

void RtcMediaChannel::onText(const QString &text)
{
    m_lastHeard.start();
    // Text that is not a JSON object gives an empty type and matches no branch.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QLatin1String("type")).toString();
    const auto uid = quint64(message.value(QLatin1String("uid")).toDouble());
    if (type == u"joined") {
        m_joined = true;
        // A successful join starts the rejoin delays again from the first.
        m_attempt = 0;
        // A mute set before the join or kept across a reconnect is sent to the relay again.
        if (m_videoMuted || m_audioMuted)
            setLocalMuted(std::nullopt, std::nullopt);
        reconcileMembers(message.value(QLatin1String("users")).toArray());
        emit joined();
    } else if (type == u"join_fail") {
        m_refused = true;
        qCWarning(lcMedia) << "join refused:" << message.value(QLatin1String("reason")).toString();
        emit joinRefused(message.value(QLatin1String("reason")).toString());
    } else if (type == u"muted" || type == u"online") {
        // A missing video field counts as video on, so the member is taken as not muted.
        noteVideoMuted(uid, !message.value(QLatin1String("video")).toBool(true));
    } else if (type == u"offline") {
        m_members.remove(uid);
        m_pictures.remove(uid);
        emit remoteOffline(uid, message.value(QLatin1String("reason")).toInt());
    } else if (type == u"quality") {
        emit networkQuality(uid, message.value(QLatin1String("tx")).toInt(), message.value(QLatin1String("rx")).toInt());
    }
}

void RtcMediaChannel::reconcileMembers(const QJsonArray &users)
{
    QHash<quint64, bool> present;
    for (const QJsonValue &user : users) {
        const QJsonObject state = user.toObject();
        present.insert(quint64(state.value(QLatin1String("uid")).toDouble()),
                       !state.value(QLatin1String("video")).toBool(true));
    }
    // Whoever went while the connection was away is not in the answer; how it
    // went is unknown, so it counts as dropped.
    const QHash<quint64, bool> known = std::exchange(m_members, present);
    for (auto member = known.cbegin(); member != known.cend(); ++member) {
        if (!present.contains(member.key())) {
            m_pictures.remove(member.key());
            emit remoteOffline(member.key(), AgoraUserOfflineReasonDropped);
        }
    }
    for (auto member = present.cbegin(); member != present.cend(); ++member)
        emit remoteVideoMuted(member.key(), member.value());
}

void RtcMediaChannel::noteVideoMuted(quint64 uid, bool muted)
{
    const auto member = m_members.constFind(uid);
    // A member not seen before is taken to have video on, so only a muted one is reported.
    const bool changed = member == m_members.cend() ? muted : member.value() != muted;
    m_members.insert(uid, muted);
    if (changed)
        emit remoteVideoMuted(uid, muted);
}

void RtcMediaChannel::onBinary(const QByteArray &message)
{
    m_lastHeard.start();
    std::optional<RtcMediaPacket> packet = RtcMediaPacket::decode(message);
    // Media is ignored before the join is confirmed and for uid 0.
    if (!packet || !packet->isMedia() || packet->uid == 0 || !m_joined)
        return;
    // Media only of the members the relay announced, so that a picture begun
    // is kept for them alone and goes with them.
    if (!m_members.contains(packet->uid))
        return;
    if (packet->isAudio()) {
        emit remoteAudio(packet->uid, packet->kind, packet->payload);
    } else if (packet->kind == RtcMediaPacket::VideoPiece) {
        // Pieces collect per member, and a picture is only submitted once add returns it whole;
        // the entry is made on its first piece.
        if (std::optional<QByteArray> picture = m_pictures[packet->uid].add(packet->payload))
            m_decoder->submit(packet->uid, *picture);
    } else {
        m_decoder->submit(packet->uid, packet->payload);
    }
}

void RtcMediaChannel::onLost()
{
    const bool wasJoined = m_joined;
    m_joined = false;
    m_ping.stop();
    // Queued data and half-built pictures belong to the lost connection and would not continue on
    // a new one.
    m_writer->clear();
    m_pictures.clear();
    if (m_leaving || m_refused)
        return;
    if (wasJoined)
        qCInfo(lcMedia) << "connection to the media relay lost; joining again";
    // Uid 0 stands for the local side, whose quality is reported as down in both directions.
    emit networkQuality(0, AgoraNetworkQualityDown, AgoraNetworkQualityDown);
    // The index stops at the last delay: with delays of 1, 2 and 5 seconds, the fourth and every
    // later attempt waits 5 seconds.
    const int delay = m_rejoinDelays.isEmpty() ? 1000 : m_rejoinDelays.at(std::min<int>(m_attempt, m_rejoinDelays.size() - 1));
    ++m_attempt;
    m_rejoin.start(delay);
}

void RtcMediaChannel::sendJson(const QJsonObject &message)
{
    // Without a socket the message is dropped.
    if (m_socket)
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}
