#include "TestSupport.h"
#include "kits/rtc/RtcMediaChannel.h"
#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcPicturePieces.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

#include <iostream>

#include <gtest/gtest.h>

namespace {

struct Arrival
{
    quint8 kind = 0;
    QByteArray payload;
    qint64 atMs = 0;
};

// A listening socket that hands each connection over as it is.
class RawTcpServer : public QTcpServer
{
public:
    std::function<void(qintptr descriptor)> accepted;

protected:
    void incomingConnection(qintptr descriptor) override { accepted(descriptor); }
};

// A media relay at the end of a slow uplink. It answers a join and notes when
// each sound, and each picture once all its pieces are in, arrives. The client's bytes reach it through a forwarder that
// takes them from the connection no faster than the link's rate and keeps
// next to nothing in its own buffers, as a slow link with a short queue does:
// what the client itself lets pile up shows as late sound.
class RelayBehindSlowLink : public QObject
{
public:
    RelayBehindSlowLink(const QElapsedTimer &clock, int bytesPerSecond)
        : m_clock(clock)
        , m_bytesPerSecond(bytesPerSecond)
        , m_relay(QStringLiteral("slow uplink"), QWebSocketServer::NonSecureMode)
    {
        connect(&m_relay, &QWebSocketServer::newConnection, this, &RelayBehindSlowLink::acceptMember);
        m_front.accepted = [this](qintptr descriptor) { acceptClient(int(descriptor)); };
        connect(&m_link, &QTimer::timeout, this, &RelayBehindSlowLink::carry);
        m_link.setTimerType(Qt::PreciseTimer);
    }

    ~RelayBehindSlowLink() override
    {
        if (m_client >= 0)
            ::close(m_client);
    }

    bool listen()
    {
        if (!m_relay.listen(QHostAddress::LocalHost, 0) || !m_front.listen(QHostAddress::LocalHost, 0))
            return false;
        // Connections accepted later take the listener's receive buffer: a
        // small one (yet a few segments long, or the flow stalls), so few
        // bytes wait unread in it.
        const int small = 4096;
        return ::setsockopt(int(m_front.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small, sizeof small) == 0;
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/media").arg(m_front.serverPort())); }
    void setRate(int bytesPerSecond) { m_bytesPerSecond = bytesPerSecond; }

    QList<Arrival> arrivals;

private:
    void acceptClient(int descriptor)
    {
        if (m_client >= 0)
            ::close(m_client);
        m_client = descriptor;
        m_upstream = new QTcpSocket(this);
        connect(m_upstream, &QTcpSocket::readyRead, this, [this, client = m_client] {
            const QByteArray bytes = m_upstream->readAll();
            ::send(client, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        });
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
        m_allowance = std::min(m_allowance, m_bytesPerSecond / 5.0);
        char bytes[4096];
        const auto taken = ::recv(m_client, bytes, std::min<size_t>(sizeof bytes, size_t(m_allowance)), MSG_DONTWAIT);
        if (taken <= 0)
            return;
        m_upstream->write(bytes, taken);
        m_allowance -= double(taken);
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
            std::optional<RtcMediaPacket> packet = RtcMediaPacket::decode(message);
            if (packet && packet->kind == RtcMediaPacket::VideoPiece) {
                const std::optional<QByteArray> picture = m_pictures.add(packet->payload);
                packet->kind = RtcMediaPacket::Video;
                packet->payload = picture.value_or(QByteArray());
                if (!picture)
                    return;
            }
            if (packet)
                arrivals.append({packet->kind, packet->payload, m_clock.elapsed()});
        });
    }

    const QElapsedTimer &m_clock;
    int m_bytesPerSecond;
    RtcPictureAssembler m_pictures;
    QWebSocketServer m_relay;
    RawTcpServer m_front;
    int m_client = -1;
    QTcpSocket *m_upstream = nullptr;
    QTimer m_link;
    QElapsedTimer m_sinceCarried;
    double m_allowance = 0;
};

// The relay and its link run on a thread of their own, so that a busy test
// thread does not slow the link down.
class SlowUplinkRelay
{
public:
    SlowUplinkRelay(const QElapsedTimer &clock, int bytesPerSecond)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        run([&] {
            m_relay = std::make_unique<RelayBehindSlowLink>(clock, bytesPerSecond);
            m_listening = m_relay->listen();
            m_url = m_relay->url();
        });
    }

    ~SlowUplinkRelay()
    {
        run([this] { m_relay.reset(); });
        m_thread.quit();
        m_thread.wait();
    }

    bool isListening() const { return m_listening; }
    QUrl url() const { return m_url; }

    void setRate(int bytesPerSecond)
    {
        run([&] { m_relay->setRate(bytesPerSecond); });
    }

    QList<Arrival> arrivals()
    {
        QList<Arrival> arrivals;
        run([&] { arrivals = m_relay->arrivals; });
        return arrivals;
    }

private:
    void run(const std::function<void()> &task)
    {
        QMetaObject::invokeMethod(&m_context, task, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<RelayBehindSlowLink> m_relay; // lives on m_thread
    bool m_listening = false;
    QUrl m_url;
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
    // At least this share of the sound arrives, 90 % of it at most this late.
    double leastShare;
    qint64 mostlyLateMs;
    // Whether the link leaves room for a picture within the time.
    bool picturesArrive;
    // The link's rate afterwards; 0 for none.
    int recoveredBytesPerSecond = 0;
};

class SlowUplink : public testing::TestWithParam<UplinkCase>
{
};

// Sound and pictures as the engine hands them over, each stamped with the
// time it was handed over.
class MediaSource
{
public:
    MediaSource(RtcMediaChannel &channel, const QElapsedTimer &clock, const UplinkCase &uplink)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [&channel, &clock, &uplink, this] {
            const qint64 now = clock.elapsed();
            if (m_from < 0)
                m_from = now;
            for (; m_from + soundsSent * 20 <= now; ++soundsSent)
                channel.sendAudio(stamped(now, uplink.soundBytes), now);
            for (; uplink.pictureBytes && m_from + m_picturesSent * 66 <= now; ++m_picturesSent)
                channel.sendVideo(stamped(now, uplink.pictureBytes), now);
        });
        m_timer.start(5);
    }

    int soundsSent = 0;

private:
    QTimer m_timer;
    qint64 m_from = -1;
    int m_picturesSent = 0;
};

QList<Arrival> ofKind(QList<Arrival> arrivals, quint8 kind)
{
    arrivals.removeIf([kind](const Arrival &arrival) { return arrival.kind != kind; });
    return arrivals;
}

} // namespace

TEST_P(SlowUplink, TheStudentsSoundArrivesSoonPicturesTakeWhatTheLinkHasLeft)
{
    const UplinkCase &uplink = GetParam();
    QElapsedTimer clock;
    clock.start();
    SlowUplinkRelay relay(clock, uplink.linkBytesPerSecond);
    ASSERT_TRUE(relay.isListening());
    RtcMediaChannel channel(relay.url(), {QStringLiteral("key"), QStringLiteral("channel"), 200001});
    channel.start();
    ASSERT_TRUE(waitUntil([&] { return channel.isJoined(); }));

    constexpr qint64 kSendingMs = 10000;
    const qint64 from = clock.elapsed();
    std::optional<MediaSource> source(std::in_place, channel, clock, uplink);
    waitUntil([&] { return clock.elapsed() - from >= kSendingMs; }, 2 * kSendingMs);
    const int soundsSent = source->soundsSent;
    const qint64 lastSent = clock.elapsed();
    if (!uplink.recoveredBytesPerSecond)
        source.reset();

    // Sound keeps flowing to the end.
    EXPECT_TRUE(waitUntil([&] {
        const QList<Arrival> arrived = ofKind(relay.arrivals(), RtcMediaPacket::OpusAudio);
        return !arrived.isEmpty() && stampOf(arrived.last().payload) >= lastSent - 1000;
    }, 10000));

    QList<qint64> lateMs;
    qint64 newestSent = 0;
    for (const Arrival &arrival : ofKind(relay.arrivals(), RtcMediaPacket::OpusAudio)) {
        const qint64 sent = stampOf(arrival.payload);
        EXPECT_GE(sent, newestSent) << "sound out of order";
        newestSent = sent;
        if (sent < lastSent)
            lateMs.append(arrival.atMs - sent);
    }
    ASSERT_FALSE(lateMs.isEmpty());
    std::sort(lateMs.begin(), lateMs.end());
    const qint64 mostlyAtMost = lateMs.at(lateMs.size() * 9 / 10);
    const int pictures = int(ofKind(relay.arrivals(), RtcMediaPacket::Video).size());
    std::cout << lateMs.size() << " of " << soundsSent << " sounds arrived, 90 % at most " << mostlyAtMost
              << " ms late, all at most " << lateMs.last() << " ms; " << pictures << " pictures" << std::endl;
    EXPECT_GE(lateMs.size(), uplink.leastShare * soundsSent);
    EXPECT_LE(mostlyAtMost, uplink.mostlyLateMs);
    if (uplink.picturesArrive)
        EXPECT_GT(pictures, 0) << "pictures take what the link has left";

    if (uplink.recoveredBytesPerSecond) {
        // Once the link is fast again, pictures come back at (nearly) the
        // camera's rate: 10 within a second.
        relay.setRate(uplink.recoveredBytesPerSecond);
        const qint64 recoveredAt = clock.elapsed();
        EXPECT_TRUE(waitUntil([&] {
            const QList<Arrival> arrived = ofKind(relay.arrivals(), RtcMediaPacket::Video);
            return arrived.size() >= 10 && stampOf(arrived.at(arrived.size() - 10).payload) > recoveredAt
                   && arrived.last().atMs - arrived.at(arrived.size() - 10).atMs <= 1000;
        }, 20000)) << "pictures did not come back";
        std::cout << "pictures back at the camera's rate " << clock.elapsed() - recoveredAt
                  << " ms after the link recovered" << std::endl;
    }
}

// The sound: 60 bytes every 20 ms is Opus at 24 kbit/s, 20 bytes at 8 kbit/s;
// with the headers, each link below carries it alone with about a third to spare.
INSTANTIATE_TEST_SUITE_P(
    RtcMediaChannel, SlowUplink,
    testing::Values(
        // The link carries half the sound: only by dropping older sound does
        // what arrives stay recent.
        UplinkCase{"SoundAlone", 64 * 1024, 2560, 0, 0.0, 500, false},
        // The link carries the sound but not the pictures besides.
        UplinkCase{"SoundAndPictures", 128 * 1024, 80, 12 * 1024, 0.95, 300, true},
        UplinkCase{"At48kbitsWithPictures", 6000, 60, 4 * 1024, 0.95, 300, true},
        UplinkCase{"At24kbitsWithPictures", 3000, 20, 4 * 1024, 0.95, 300, true},
        // What the link leaves takes longer than the time for a picture.
        UplinkCase{"At24kbitsWithLargePictures", 3000, 20, 12 * 1024, 0.95, 300, false},
        UplinkCase{"At48kbitsThenRecoveringTo1Mbits", 6000, 60, 4 * 1024, 0.95, 300, true, 125000}),
    [](const testing::TestParamInfo<UplinkCase> &info) { return std::string(info.param.name); });
