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
// each packet arrives. The client's bytes reach it through a forwarder that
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
            if (const std::optional<RtcMediaPacket> packet = RtcMediaPacket::decode(message))
                arrivals.append({packet->kind, packet->payload, m_clock.elapsed()});
        });
    }

    const QElapsedTimer &m_clock;
    const int m_bytesPerSecond;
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
    ASSERT_TRUE(relay.isListening());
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

    const auto sounds = [&relay] {
        QList<Arrival> arrivals = relay.arrivals();
        arrivals.removeIf([](const Arrival &arrival) { return arrival.kind != RtcMediaPacket::OpusAudio; });
        return arrivals;
    };
    // Sound keeps flowing to the end.
    EXPECT_TRUE(waitUntil([&] {
        const QList<Arrival> arrived = sounds();
        return !arrived.isEmpty() && stampOf(arrived.last().payload) >= lastSent - 1000;
    }, 10000));

    QList<qint64> lateMs;
    qint64 newestSent = 0;
    for (const Arrival &arrival : sounds()) {
        const qint64 sent = stampOf(arrival.payload);
        EXPECT_GE(sent, newestSent) << "sound out of order";
        newestSent = sent;
        lateMs.append(arrival.atMs - sent);
    }
    ASSERT_FALSE(lateMs.isEmpty());
    std::sort(lateMs.begin(), lateMs.end());
    const qint64 mostlyAtMost = lateMs.at(lateMs.size() * 9 / 10);
    std::cout << lateMs.size() << " of " << soundsSent << " sounds arrived, 90 % at most " << mostlyAtMost
              << " ms late, all at most " << lateMs.last() << " ms" << std::endl;
    // The link cannot carry everything: only by dropping older sound does
    // what arrives stay recent. (A busy machine may delay a few sounds more.)
    EXPECT_LE(mostlyAtMost, 500);
}

INSTANTIATE_TEST_SUITE_P(
    RtcMediaChannel, SlowUplink,
    testing::Values(
        // The link carries half the sound.
        UplinkCase{"SoundAlone", 64 * 1024, 2560, 0},
        // The link carries the sound but not the pictures besides.
        UplinkCase{"SoundAndPictures", 128 * 1024, 80, 12 * 1024}),
    [](const testing::TestParamInfo<UplinkCase> &info) { return std::string(info.param.name); });
