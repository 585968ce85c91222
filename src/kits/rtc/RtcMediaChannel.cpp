#include "kits/rtc/RtcMediaChannel.h"

#include "kits/rtc/AgoraRtcEngineDelegate.h"
#include "kits/rtc/RtcPictureDecoder.h"
#include "kits/rtc/wire/RtcMediaPacket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QWebSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

Q_LOGGING_CATEGORY(lcMedia, "vantiko.rtc.media")

namespace {

// Media handed to the socket can no longer give way to newer media, so it is
// handed over one message at a time, once the socket's buffer is empty, and
// the system keeps at most about this many bytes of it unsent. Everything
// else waits in the channel's own queue, where old sound is dropped: on a
// slow uplink the sound that goes out is recent.
constexpr int kUnsentLowWater = 256;

// The system's queue of unsent bytes below a connected WebSocket. The
// WebSocket has no socket options of its own; its TCP socket is its child.
void limitUnsent(QWebSocket &socket)
{
    const auto *tcp = socket.findChild<QAbstractSocket *>();
    const int lowWater = kUnsentLowWater;
    if (!tcp || tcp->socketDescriptor() < 0
        || ::setsockopt(int(tcp->socketDescriptor()), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &lowWater, sizeof lowWater) != 0)
        qCWarning(lcMedia) << "cannot limit the unsent bytes of the media connection";
}

} // namespace

RtcMediaChannel::RtcMediaChannel(const QUrl &relay, const Join &join, QObject *parent)
    : QObject(parent)
    , m_relay(relay)
    , m_join(join)
    , m_decoder(new RtcPictureDecoder(this))
{
    m_rejoin.setSingleShot(true);
    connect(&m_rejoin, &QTimer::timeout, this, &RtcMediaChannel::connectSocket);
    m_ping.setInterval(1000);
    connect(&m_ping, &QTimer::timeout, this, &RtcMediaChannel::checkLiveness);
    connect(m_decoder, &RtcPictureDecoder::decoded, this, &RtcMediaChannel::remoteVideoFrame);
    m_clock.start();
}

RtcMediaChannel::~RtcMediaChannel()
{
    if (m_socket) {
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
    return m_sendQueue.bytes() + (m_socket ? m_socket->bytesToWrite() : 0);
}

void RtcMediaChannel::start()
{
    qCInfo(lcMedia) << "joining channel" << m_join.channel << "as" << m_join.uid;
    connectSocket();
}

void RtcMediaChannel::connectSocket()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.release()->deleteLater();
    }
    m_socket = std::make_unique<QWebSocket>();
    m_socket->setMaxAllowedIncomingMessageSize(RtcMediaPacket::kMaxMessageSize);
    connect(m_socket.get(), &QWebSocket::connected, this, [this] {
        limitUnsent(*m_socket);
        sendJson({{QStringLiteral("type"), QStringLiteral("join")},
                  {QStringLiteral("token"), m_join.token},
                  {QStringLiteral("channel"), m_join.channel},
                  {QStringLiteral("uid"), double(m_join.uid)}});
    });
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &RtcMediaChannel::onText);
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this, &RtcMediaChannel::onBinary);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &RtcMediaChannel::onLost);
    connect(m_socket.get(), &QWebSocket::pong, this, [this] { m_lastHeard.start(); });
    connect(m_socket.get(), &QWebSocket::bytesWritten, this, &RtcMediaChannel::flushSends);
    m_lastHeard.start();
    m_ping.start();
    m_socket->open(m_relay);
}

void RtcMediaChannel::checkLiveness()
{
    if (m_lastHeard.hasExpired(m_silenceMs)) {
        qCInfo(lcMedia) << "nothing heard from the media relay for" << m_lastHeard.elapsed() << "ms";
        m_socket->disconnect(this);
        m_socket->abort();
        onLost();
    } else if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->ping();
    }
}

void RtcMediaChannel::leave()
{
    m_leaving = true;
    m_rejoin.stop();
    m_ping.stop();
    if (m_socket && m_joined)
        sendJson({{QStringLiteral("type"), QStringLiteral("leave")}});
    m_joined = false;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket.release()->deleteLater();
    }
}

void RtcMediaChannel::sendVideo(const QByteArray &jpeg, qint64 timestamp)
{
    if (!m_joined || m_videoMuted)
        return;
    m_sendQueue.pushPicture(RtcMediaPacket{RtcMediaPacket::Video, 0, timestamp, jpeg}.encode());
    flushSends();
}

void RtcMediaChannel::sendAudio(const QByteArray &opusFrame, qint64 timestamp)
{
    if (!m_joined || m_audioMuted)
        return;
    m_sendQueue.pushSound(RtcMediaPacket{RtcMediaPacket::OpusAudio, 0, timestamp, opusFrame}.encode(),
                          m_clock.elapsed());
    flushSends();
}

void RtcMediaChannel::flushSends()
{
    while (m_joined && m_socket->bytesToWrite() == 0) {
        std::optional<QByteArray> message = m_sendQueue.take(m_clock.elapsed());
        if (!message)
            return;
        m_socket->sendBinaryMessage(*message);
    }
}

void RtcMediaChannel::setLocalMuted(std::optional<bool> video, std::optional<bool> audio)
{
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
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QLatin1String("type")).toString();
    const auto uid = quint64(message.value(QLatin1String("uid")).toDouble());
    if (type == u"joined") {
        m_joined = true;
        m_attempt = 0;
        if (m_videoMuted || m_audioMuted)
            setLocalMuted(std::nullopt, std::nullopt);
        reconcileMembers(message.value(QLatin1String("users")).toArray());
        emit joined();
    } else if (type == u"join_fail") {
        m_refused = true;
        qCWarning(lcMedia) << "join refused:" << message.value(QLatin1String("reason")).toString();
        emit joinRefused(message.value(QLatin1String("reason")).toString());
    } else if (type == u"muted") {
        noteVideoMuted(uid, !message.value(QLatin1String("video")).toBool(true));
    } else if (type == u"offline") {
        m_members.remove(uid);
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
        if (!present.contains(member.key()))
            emit remoteOffline(member.key(), AgoraUserOfflineReasonDropped);
    }
    for (auto member = present.cbegin(); member != present.cend(); ++member)
        emit remoteVideoMuted(member.key(), member.value());
}

void RtcMediaChannel::noteVideoMuted(quint64 uid, bool muted)
{
    const auto member = m_members.constFind(uid);
    const bool changed = member == m_members.cend() ? muted : member.value() != muted;
    m_members.insert(uid, muted);
    if (changed)
        emit remoteVideoMuted(uid, muted);
}

void RtcMediaChannel::onBinary(const QByteArray &message)
{
    m_lastHeard.start();
    std::optional<RtcMediaPacket> packet = RtcMediaPacket::decode(message);
    if (!packet || packet->uid == 0 || !m_joined)
        return;
    if (!m_members.contains(packet->uid))
        m_members.insert(packet->uid, false);
    if (packet->isAudio())
        emit remoteAudio(packet->uid, packet->kind, packet->payload);
    else
        m_decoder->submit(packet->uid, packet->payload);
}

void RtcMediaChannel::onLost()
{
    const bool wasJoined = m_joined;
    m_joined = false;
    m_ping.stop();
    m_sendQueue.clear();
    if (m_leaving || m_refused)
        return;
    if (wasJoined)
        qCInfo(lcMedia) << "connection to the media relay lost; joining again";
    emit networkQuality(0, AgoraNetworkQualityDown, AgoraNetworkQualityDown);
    const int delay = m_rejoinDelays.isEmpty() ? 1000 : m_rejoinDelays.at(std::min<int>(m_attempt, m_rejoinDelays.size() - 1));
    ++m_attempt;
    m_rejoin.start(delay);
}

void RtcMediaChannel::sendJson(const QJsonObject &message)
{
    if (m_socket)
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}
