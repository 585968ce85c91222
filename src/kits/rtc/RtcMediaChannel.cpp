#include "kits/rtc/RtcMediaChannel.h"

#include "kits/rtc/AgoraRtcEngineDelegate.h"
#include "kits/rtc/wire/RtcMediaPacket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcMedia, "vantiko.rtc.media")

RtcMediaChannel::RtcMediaChannel(const QUrl &relay, const Join &join, QObject *parent)
    : QObject(parent)
    , m_relay(relay)
    , m_join(join)
{
    m_rejoin.setSingleShot(true);
    connect(&m_rejoin, &QTimer::timeout, this, &RtcMediaChannel::connectSocket);
}

RtcMediaChannel::~RtcMediaChannel()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    m_decoder.waitForIdle();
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
        sendJson({{QStringLiteral("type"), QStringLiteral("join")},
                  {QStringLiteral("token"), m_join.token},
                  {QStringLiteral("channel"), m_join.channel},
                  {QStringLiteral("uid"), double(m_join.uid)}});
    });
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &RtcMediaChannel::onText);
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this, &RtcMediaChannel::onBinary);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &RtcMediaChannel::onLost);
    m_socket->open(m_relay);
}

void RtcMediaChannel::leave()
{
    m_leaving = true;
    m_rejoin.stop();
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
    if (m_joined && !m_videoMuted)
        m_socket->sendBinaryMessage(RtcMediaPacket{RtcMediaPacket::Video, 0, timestamp, jpeg}.encode());
}

void RtcMediaChannel::sendAudio(const QByteArray &opusFrame, qint64 timestamp)
{
    if (m_joined && !m_audioMuted)
        m_socket->sendBinaryMessage(RtcMediaPacket{RtcMediaPacket::OpusAudio, 0, timestamp, opusFrame}.encode());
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
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QLatin1String("type")).toString();
    const auto uid = quint64(message.value(QLatin1String("uid")).toDouble());
    if (type == u"joined") {
        m_joined = true;
        m_attempt = 0;
        if (m_videoMuted || m_audioMuted)
            setLocalMuted(std::nullopt, std::nullopt);
        for (const QJsonValue &user : message.value(QLatin1String("users")).toArray()) {
            const QJsonObject state = user.toObject();
            const auto other = quint64(state.value(QLatin1String("uid")).toDouble());
            const bool muted = !state.value(QLatin1String("video")).toBool(true);
            if (muted != m_videoMutedUids.contains(other)) {
                muted ? (void)m_videoMutedUids.insert(other) : (void)m_videoMutedUids.remove(other);
                emit remoteVideoMuted(other, muted);
            }
        }
        emit joined();
    } else if (type == u"join_fail") {
        m_refused = true;
        qCWarning(lcMedia) << "join refused:" << message.value(QLatin1String("reason")).toString();
        emit joinRefused(message.value(QLatin1String("reason")).toString());
    } else if (type == u"muted") {
        const bool muted = !message.value(QLatin1String("video")).toBool(true);
        if (muted != m_videoMutedUids.contains(uid)) {
            muted ? (void)m_videoMutedUids.insert(uid) : (void)m_videoMutedUids.remove(uid);
            emit remoteVideoMuted(uid, muted);
        }
    } else if (type == u"offline") {
        m_videoMutedUids.remove(uid);
        emit remoteOffline(uid, message.value(QLatin1String("reason")).toInt());
    } else if (type == u"quality") {
        emit networkQuality(uid, message.value(QLatin1String("tx")).toInt(), message.value(QLatin1String("rx")).toInt());
    }
}

void RtcMediaChannel::onBinary(const QByteArray &message)
{
    std::optional<RtcMediaPacket> packet = RtcMediaPacket::decode(message);
    if (!packet || packet->uid == 0)
        return;
    if (packet->isAudio()) {
        emit remoteAudio(packet->uid, packet->kind, packet->payload);
        return;
    }
    m_decoder.async([self = QPointer<RtcMediaChannel>(this), uid = packet->uid, jpeg = packet->payload] {
        QImage frame;
        if (!frame.loadFromData(jpeg, "JPG") || frame.isNull())
            return;
        frame = frame.convertToFormat(QImage::Format_RGB32);
        Threads::dispatchMainAsync([self, uid, frame] {
            if (self)
                emit self->remoteVideoFrame(uid, frame);
        });
    });
}

void RtcMediaChannel::onLost()
{
    const bool wasJoined = m_joined;
    m_joined = false;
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
