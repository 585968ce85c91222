#include "TestSupport.h"
#include "kits/rtc/RtcMediaChannel.h"
#include "kits/rtc/wire/RtcMediaPacket.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

#include <sys/socket.h>

#include <iostream>

#include <gtest/gtest.h>

namespace {

// A media relay at the end of a slow uplink. It answers a join and notes when
// each packet arrives. The client's bytes reach it through a forwarder that
// takes them from its socket no faster than the link's rate and keeps next to
// nothing in its own buffers, as a slow link with a short queue does: what
// the client itself lets pile up shows as late sound.
class SlowUplinkRelay : public QObject
{
public:
    struct Arrival
    {
        quint8 kind = 0;
        QByteArray payload;
        qint64 atMs = 0;
    };

    SlowUplinkRelay(const QElapsedTimer &clock, int bytesPerSecond)
        : m_clock(clock)
        , m_bytesPerSecond(bytesPerSecond)
        , m_relay(QStringLiteral("slow uplink"), QWebSocketServer::NonSecureMode)
    {
        connect(&m_relay, &QWebSocketServer::newConnection, this, &SlowUplinkRelay::acceptMember);
        connect(&m_front, &QTcpServer::newConnection, this, &SlowUplinkRelay::acceptClient);
        connect(&m_link, &QTimer::timeout, this, &SlowUplinkRelay::carry);
        m_link.setTimerType(Qt::PreciseTimer);
    }

    bool listen()
    {
        if (!m_relay.listen(QHostAddress::LocalHost, 0) || !m_front.listen(QHostAddress::LocalHost, 0))
            return false;
        // Connections accepted later take the listener's receive buffer: the
        // smallest the system allows, so few bytes wait unread in it.
        const int smallest = 1;
        return ::setsockopt(int(m_front.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest) == 0;
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/media").arg(m_front.serverPort())); }

    QList<Arrival> arrivals;

private:
    void acceptClient()
    {
        m_client = m_front.nextPendingConnection();
        m_client->setReadBufferSize(512);
        m_upstream = new QTcpSocket(this);
        connect(m_upstream, &QTcpSocket::readyRead, this, [this] { m_client->write(m_upstream->readAll()); });
        m_upstream->connectToHost(QHostAddress::LocalHost, m_relay.serverPort());
        m_sinceCarried.start();
        m_link.start(5);
    }

    // Passes on what the link's rate allows since the last time.
    void carry()
    {
        if (m_upstream->state() != QAbstractSocket::ConnectedState)
            return;
        m_allowance += double(m_sinceCarried.restart()) * m_bytesPerSecond / 1000.0;
        m_allowance = std::min(m_allowance, m_bytesPerSecond / 20.0);
        const qint64 bytes = std::min<qint64>(qint64(m_allowance), m_client->bytesAvailable());
        if (bytes <= 0)
            return;
        m_upstream->write(m_client->read(bytes));
        m_allowance -= double(bytes);
    }

    void acceptMember()
    {
        QWebSocket *member = m_relay.nextPendingConnection();
        connect(member, &QWebSocket::textMessageReceived, this, [member](const QString &text) {
            const QJsonObject join = QJsonDocument::fromJson(text.toUtf8()).object();
            if (join.value(QLatin1String("type")) == QLatin1String("join"))
                member->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
                    {"type", "joined"}, {"channel", join.value("channel")}, {"uid", join.value("uid")},
                    {"users", QJsonArray()}}).toJson(QJsonDocument::Compact)));
        });
        connect(member, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &message) {
            if (const std::optional<RtcMediaPacket> packet = RtcMediaPacket::decode(message))
                arrivals.append({packet->kind, packet->payload, m_clock.elapsed()});
        });
    }

    const QElapsedTimer &m_clock;
    const int m_bytesPerSecond;
    QWebSocketServer m_relay;
    QTcpServer m_front;
    QTcpSocket *m_client = nullptr;
    QTcpSocket *m_upstream = nullptr;
    QTimer m_link;
    QElapsedTimer m_sinceCarried;
    double m_allowance = 0;
};

// A payload of the given size that starts with the time it was handed over.
QByteArray stamped(qint64 ms, int size)
{
    QByteArray payload(size, 's');
    qToBigEndian(ms, payload.data());
    return payload;
}

qint64 stampOf(const QByteArray &payload)
{
    return qFromBigEndian<qint64>(payload.constData());
}

struct UplinkCase
{
    const char *name;
    int linkBytesPerSecond;
    int soundBytes;   // every 20 ms
    int pictureBytes; // about 15 a second; 0 for none
    double leastShareArriving; // of the sound sent
};

class SlowUplink : public testing::TestWithParam<UplinkCase>
{
};

} // namespace

TEST_P(SlowUplink, TheStudentsSoundArrivesAtMostHalfASecondLateOlderSoundDropped)
{
    const UplinkCase &uplink = GetParam();
    QElapsedTimer clock;
    clock.start();
    SlowUplinkRelay relay(clock, uplink.linkBytesPerSecond);
    ASSERT_TRUE(relay.listen());
    RtcMediaChannel channel(relay.url(), {QStringLiteral("key"), QStringLiteral("channel"), 200001});
    channel.start();
    ASSERT_TRUE(waitUntil([&] { return channel.isJoined(); }));

    // Sound and pictures as the engine hands them over, for 6 seconds.
    constexpr qint64 kSendingMs = 6000;
    const qint64 from = clock.elapsed();
    int soundsSent = 0, picturesSent = 0;
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        for (; from + soundsSent * 20 <= now; ++soundsSent)
            channel.sendAudio(stamped(now, uplink.soundBytes), now);
        for (; uplink.pictureBytes && from + picturesSent * 66 <= now; ++picturesSent)
            channel.sendVideo(stamped(now, uplink.pictureBytes), now);
    });
    sender.start(5);
    waitUntil([&] { return clock.elapsed() - from >= kSendingMs; }, 2 * kSendingMs);
    sender.stop();
    const qint64 lastSent = clock.elapsed();
    QTest::qWait(1500);

    QList<qint64> lateMs;
    qint64 newestSent = 0;
    for (const SlowUplinkRelay::Arrival &arrival : std::as_const(relay.arrivals)) {
        if (arrival.kind != RtcMediaPacket::OpusAudio)
            continue;
        const qint64 sent = stampOf(arrival.payload);
        EXPECT_GE(sent, newestSent) << "sound out of order";
        newestSent = sent;
        lateMs.append(arrival.atMs - sent);
    }
    ASSERT_FALSE(lateMs.isEmpty());
    const qint64 latest = *std::max_element(lateMs.cbegin(), lateMs.cend());
    std::cout << lateMs.size() << " of " << soundsSent << " sounds arrived, at most " << latest << " ms late"
              << std::endl;
    EXPECT_LE(latest, 500);
    // Sound kept flowing to the end, as much of it as the link carries.
    EXPECT_GE(newestSent, lastSent - 500);
    EXPECT_GE(lateMs.size(), uplink.leastShareArriving * soundsSent);
}

INSTANTIATE_TEST_SUITE_P(
    RtcMediaChannel, SlowUplink,
    testing::Values(
        // The link carries half the sound.
        UplinkCase{"SoundAlone", 16 * 1024, 640, 0, 0.4},
        // The link carries the sound but not the pictures besides.
        UplinkCase{"SoundAndPictures", 32 * 1024, 80, 6 * 1024, 0.9}),
    [](const testing::TestParamInfo<UplinkCase> &info) { return std::string(info.param.name); });
