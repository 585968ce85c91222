#include "ChildTestRun.h"
#include "DevServiceProcess.h"
#include "TestSupport.h"
#include "kits/rtc/RtcMediaChannel.h"
#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcMediaWriter.h"
#include "kits/rtc/wire/RtcPicturePieces.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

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

// A slow link with a short queue in front of a server: connections made to
// it reach the server, and the bytes of one direction pass no faster than the
// link's rate. Those bytes are taken from a connection with a small receive
// buffer (yet a few segments long, or the flow stalls), so next to nothing
// waits unread in the link: what a sender itself lets pile up shows as
// lateness. A link may instead hold a queue of some time at its rate, as a
// router does: it takes in what comes at once until its queue is full, and
// the sender cannot see what waits there.
class SlowLink : public QObject
{
public:
    enum Slow { Uplink, Downlink }; // to the server, or from it

    SlowLink(quint16 serverPort, int bytesPerSecond, Slow slow)
        : m_serverPort(serverPort)
        , m_bytesPerSecond(bytesPerSecond)
        , m_slow(slow)
    {
        m_front.accepted = [this](qintptr descriptor) { accept(int(descriptor)); };
        connect(&m_link, &QTimer::timeout, this, &SlowLink::carry);
        m_link.setTimerType(Qt::PreciseTimer);
    }

    ~SlowLink() override
    {
        if (m_slowEnd >= 0)
            ::close(m_slowEnd);
    }

    bool listen()
    {
        if (!m_front.listen(QHostAddress::LocalHost, 0))
            return false;
        // Connections accepted later take the listener's receive buffer.
        return m_slow == Downlink || makeBufferSmall(int(m_front.socketDescriptor()));
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/media").arg(m_front.serverPort())); }
    void setRate(int bytesPerSecond) { m_bytesPerSecond = bytesPerSecond; }
    // The link's queue holds up to this long of its rate (0: next to nothing).
    void holdUpTo(qint64 queueMs) { m_queueMs = queueMs; }
    // Bytes that have come into the link and wait to pass.
    int waitingBytes() const
    {
        int waiting = 0;
        return int(m_queue.size()) + (::ioctl(m_slowEnd, FIONREAD, &waiting) == 0 ? waiting : 0);
    }
    // Bytes passed the other way, at no limit.
    qint64 bytesTheOtherWay() const { return m_bytesTheOtherWay; }

private:
    static bool makeBufferSmall(int descriptor)
    {
        const int small = 4096;
        return ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &small, sizeof small) == 0;
    }

    void accept(int descriptor)
    {
        if (m_slowEnd >= 0)
            ::close(m_slowEnd);
        m_fastEnd = new QTcpSocket(this);
        if (m_slow == Uplink) {
            m_slowEnd = descriptor;
            m_fastEnd->connectToHost(QHostAddress::LocalHost, m_serverPort);
        } else {
            m_fastEnd->setSocketDescriptor(descriptor);
            m_slowEnd = ::socket(AF_INET, SOCK_STREAM, 0);
            makeBufferSmall(m_slowEnd);
            sockaddr_in server{};
            server.sin_family = AF_INET;
            server.sin_port = htons(m_serverPort);
            server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(m_slowEnd, reinterpret_cast<const sockaddr *>(&server), sizeof server);
        }
        connect(m_fastEnd, &QTcpSocket::readyRead, this, [this, slowEnd = m_slowEnd] {
            const QByteArray bytes = m_fastEnd->readAll();
            m_bytesTheOtherWay += bytes.size();
            ::send(slowEnd, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        });
        m_sinceCarried.start();
        m_link.start(5);
    }

    // Passes on what the link's rate allows since the last time. A link
    // that ran dry saves up at most 200 ms of its rate; while bytes wait, a
    // late timer (a busy machine) costs the link none of its rate.
    void carry()
    {
        if (m_fastEnd->state() != QAbstractSocket::ConnectedState)
            return;
        m_allowance += double(m_sinceCarried.restart()) * m_bytesPerSecond / 1000.0;
        const double queueBytes = std::max(m_allowance, double(m_bytesPerSecond) * double(m_queueMs) / 1000.0);
        char bytes[4096];
        ssize_t taken = 0;
        while (double(m_queue.size()) + 1 <= queueBytes
               && (taken = ::recv(m_slowEnd, bytes,
                                  std::min<size_t>(sizeof bytes, size_t(queueBytes - double(m_queue.size()))),
                                  MSG_DONTWAIT))
                      > 0)
            m_queue.append(bytes, taken);
        const qsizetype passing = std::min(m_queue.size(), qsizetype(m_allowance));
        m_fastEnd->write(m_queue.constData(), passing);
        m_queue.remove(0, passing);
        m_allowance -= double(passing);
        if (m_queue.isEmpty())
            m_allowance = std::min(m_allowance, m_bytesPerSecond / 5.0);
    }

    const quint16 m_serverPort;
    int m_bytesPerSecond;
    const Slow m_slow;
    RawTcpServer m_front;
    int m_slowEnd = -1;
    QTcpSocket *m_fastEnd = nullptr;
    QTimer m_link;
    QElapsedTimer m_sinceCarried;
    double m_allowance = 0;
    qint64 m_queueMs = 0;
    QByteArray m_queue; // taken in, waiting to pass
    qint64 m_bytesTheOtherWay = 0;
};

// Notes when each sound, and each picture once all its pieces are in, arrives.
struct ArrivalLog
{
    const QElapsedTimer &clock;
    QList<Arrival> arrivals;
    RtcPictureAssembler pictures;

    void note(const QByteArray &message)
    {
        std::optional<RtcMediaPacket> packet = RtcMediaPacket::decode(message);
        if (packet && packet->kind == RtcMediaPacket::VideoPiece) {
            const std::optional<QByteArray> picture = pictures.add(packet->payload);
            if (!picture)
                return;
            packet->kind = RtcMediaPacket::Video;
            packet->payload = *picture;
        }
        if (packet)
            arrivals.append({packet->kind, packet->payload, clock.elapsed()});
    }
};

// A media relay at the end of a slow uplink. It answers a join and the
// member's stamps, and notes what arrives.
class RelayBehindSlowLink : public QObject
{
public:
    RelayBehindSlowLink(const QElapsedTimer &clock, int bytesPerSecond)
        : m_relay(QStringLiteral("slow uplink"), QWebSocketServer::NonSecureMode)
        , m_log{clock, {}, {}}
    {
        connect(&m_relay, &QWebSocketServer::newConnection, this, &RelayBehindSlowLink::acceptMember);
        if (m_relay.listen(QHostAddress::LocalHost, 0))
            m_link.emplace(m_relay.serverPort(), bytesPerSecond, SlowLink::Uplink);
    }

    bool listen() { return m_link && m_link->listen(); }
    QUrl url() const { return m_link->url(); }
    // The relay itself, past its slow link: for a link the system shapes.
    QUrl directUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/media").arg(m_relay.serverPort())); }
    void setRate(int bytesPerSecond) { m_link->setRate(bytesPerSecond); }
    const QList<Arrival> &arrivals() const { return m_log.arrivals; }

private:
    void acceptMember()
    {
        QWebSocket *member = m_relay.nextPendingConnection();
        new RtcMediaWriter(member); // answers the member's stamps
        connect(member, &QWebSocket::textMessageReceived, this, [member](const QString &text) {
            const QJsonObject join = QJsonDocument::fromJson(text.toUtf8()).object();
            if (join.value(QLatin1String("type")) == QLatin1String("join"))
                member->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
                    {"type", "joined"}, {"channel", join.value("channel")}, {"uid", join.value("uid")},
                    {"users", QJsonArray()}}).toJson(QJsonDocument::Compact)));
        });
        connect(member, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray &message) { m_log.note(message); });
    }

    QWebSocketServer m_relay;
    ArrivalLog m_log;
    std::optional<SlowLink> m_link;
};

// An object on a thread of its own, so that a busy test thread does not slow
// a link down.
template <typename T>
class OnItsOwnThread
{
public:
    template <typename... Args>
    explicit OnItsOwnThread(Args &&...args)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        run([&] { m_object = std::make_unique<T>(std::forward<Args>(args)...); });
    }

    ~OnItsOwnThread()
    {
        run([this] { m_object.reset(); });
        m_thread.quit();
        m_thread.wait();
    }

    // What f answers of the object, asked on its thread.
    template <typename F>
    auto ask(F f)
    {
        using Answer = decltype(f(*m_object));
        if constexpr (std::is_void_v<Answer>) {
            run([&] { f(*m_object); });
        } else {
            Answer answer{};
            run([&] { answer = f(*m_object); });
            return answer;
        }
    }

private:
    void run(const std::function<void()> &task)
    {
        // The toolkit's blocking call waits behind a lock that the thread
        // checker does not see; an atomic handed there and back lets it see
        // that the task comes after what this thread did and ends before
        // this thread goes on.
        std::atomic_bool handed;
        handed.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(&m_context, [&] {
            handed.load(std::memory_order_acquire);
            task();
            handed.store(true, std::memory_order_release);
        }, Qt::BlockingQueuedConnection);
        handed.load(std::memory_order_acquire);
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<T> m_object; // lives on m_thread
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

// How late each sound handed over before a time arrived, least first; the
// sound must arrive in order.
QList<qint64> latenessOfSound(const QList<Arrival> &arrivals, qint64 handedOverBefore)
{
    QList<qint64> lateMs;
    qint64 newestSent = 0;
    for (const Arrival &arrival : arrivals) {
        if (arrival.kind != RtcMediaPacket::OpusAudio)
            continue;
        const qint64 sent = stampOf(arrival.payload);
        EXPECT_GE(sent, newestSent) << "sound out of order";
        newestSent = sent;
        if (sent < handedOverBefore)
            lateMs.append(arrival.atMs - sent);
    }
    std::sort(lateMs.begin(), lateMs.end());
    return lateMs;
}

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
    OnItsOwnThread<RelayBehindSlowLink> relay(clock, uplink.linkBytesPerSecond);
    ASSERT_TRUE(relay.ask([](RelayBehindSlowLink &relay) { return relay.listen(); }));
    RtcMediaChannel channel(relay.ask([](RelayBehindSlowLink &relay) { return relay.url(); }), {QStringLiteral("key"), QStringLiteral("channel"), 200001});
    channel.start();
    ASSERT_TRUE(waitUntil([&] { return channel.isJoined(); }));

    const auto arrivals = [&relay] { return relay.ask([](RelayBehindSlowLink &relay) { return relay.arrivals(); }); };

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
        const QList<Arrival> arrived = ofKind(arrivals(), RtcMediaPacket::OpusAudio);
        return !arrived.isEmpty() && stampOf(arrived.last().payload) >= lastSent - 1000;
    }, 10000));

    const QList<qint64> lateMs = latenessOfSound(arrivals(), lastSent);
    ASSERT_FALSE(lateMs.isEmpty());
    const qint64 mostlyAtMost = lateMs.at(lateMs.size() * 9 / 10);
    const int pictures = int(ofKind(arrivals(), RtcMediaPacket::Video).size());
    std::cout << lateMs.size() << " of " << soundsSent << " sounds arrived, 90 % at most " << mostlyAtMost
              << " ms late, all at most " << lateMs.last() << " ms; " << pictures << " pictures" << std::endl;
    EXPECT_GE(lateMs.size(), uplink.leastShare * soundsSent);
    EXPECT_LE(mostlyAtMost, uplink.mostlyLateMs);
    if (uplink.picturesArrive)
        EXPECT_GT(pictures, 0) << "pictures take what the link has left";

    if (uplink.recoveredBytesPerSecond) {
        // Once the link is fast again, pictures come back at (nearly) the
        // camera's rate: 10 within a second.
        relay.ask([&](RelayBehindSlowLink &relay) { relay.setRate(uplink.recoveredBytesPerSecond); });
        const qint64 recoveredAt = clock.elapsed();
        EXPECT_TRUE(waitUntil([&] {
            const QList<Arrival> arrived = ofKind(arrivals(), RtcMediaPacket::Video);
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

namespace {

struct DropCase
{
    const char *name;
    int droppedBytesPerSecond;
    int soundBytes; // every 20 ms
    // Of the sound from a little after the drop, at least this share arrives;
    // pictures are back within picturesBackMs.
    double leastShare;
    qint64 picturesBackMs;
};

constexpr int kFreeLinkBytesPerSecond = 4 * 1024 * 1024;

class DroppingUplink : public testing::TestWithParam<DropCase>
{
};

// The share of the sound handed over between two times that arrived, and how
// late it arrived, least first.
QList<qint64> latenessOfSoundBetween(const QList<Arrival> &arrivals, qint64 fromMs, qint64 toMs)
{
    QList<qint64> lateMs;
    for (const Arrival &arrival : ofKind(arrivals, RtcMediaPacket::OpusAudio)) {
        const qint64 sent = stampOf(arrival.payload);
        if (sent >= fromMs && sent < toMs)
            lateMs.append(arrival.atMs - sent);
    }
    std::sort(lateMs.begin(), lateMs.end());
    return lateMs;
}

// A free link drops in the middle of a lesson while the camera sends 30
// pictures a second of a camera's size, and comes back: the channel reaches
// the relay at url, and setRate sets the link's rate.
void expectTheVoiceToHoldAcrossADrop(const DropCase &drop, const QElapsedTimer &clock,
                                     OnItsOwnThread<RelayBehindSlowLink> &relay, const QUrl &url,
                                     const std::function<void(int bytesPerSecond)> &setRate)
{
    constexpr qint64 kBeforeMs = 4000, kDroppedMs = 20000, kSettlingMs = 2000;
    // A sanitizer's build relays and paces pictures several times slower.
    const qint64 backWithinMs = drop.picturesBackMs * kSanitizerSlowdown;
    constexpr int kPictureBytes = 6 * 1024, kPictureMs = 33;
    RtcMediaChannel channel(url, {QStringLiteral("key"), QStringLiteral("channel"), 200001});
    channel.start();
    ASSERT_TRUE(waitUntil([&] { return channel.isJoined(); }));
    const auto arrivals = [&relay] { return relay.ask([](RelayBehindSlowLink &relay) { return relay.arrivals(); }); };
    const qint64 from = clock.elapsed();
    QList<qint64> soundsSent;
    int picturesSent = 0;
    QTimer camera;
    camera.setTimerType(Qt::PreciseTimer);
    QObject::connect(&camera, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        while (from + soundsSent.size() * 20 <= now) {
            channel.sendAudio(stamped(now, drop.soundBytes), now);
            soundsSent.append(now);
        }
        for (; from + picturesSent * kPictureMs <= now; ++picturesSent)
            channel.sendVideo(stamped(now, kPictureBytes), now);
    });
    camera.start(5);
    const auto waitTill = [&](qint64 atMs) { waitUntil([&] { return clock.elapsed() >= atMs; }, 2 * (atMs - clock.elapsed()) + 1000); };

    waitTill(from + kBeforeMs);
    setRate(drop.droppedBytesPerSecond);
    const qint64 droppedAt = clock.elapsed();
    waitTill(droppedAt + kDroppedMs);
    setRate(kFreeLinkBytesPerSecond);
    const qint64 recoveredAt = clock.elapsed();

    // Pictures handed over since the link came back arrive at 90 % of the
    // camera's rate within seconds: 27 within a second.
    constexpr int kNearlyCameraRate = 27;
    qint64 backAfterMs = -1;
    waitUntil([&] {
        QList<qint64> arrived;
        for (const Arrival &picture : ofKind(arrivals(), RtcMediaPacket::Video)) {
            if (stampOf(picture.payload) >= recoveredAt)
                arrived.append(picture.atMs);
        }
        for (qsizetype i = kNearlyCameraRate - 1; i < arrived.size() && backAfterMs < 0; ++i) {
            if (arrived.at(i) - arrived.at(i - kNearlyCameraRate + 1) <= 1000)
                backAfterMs = arrived.at(i) - recoveredAt;
        }
        return backAfterMs >= 0 || clock.elapsed() - recoveredAt > 2 * backWithinMs;
    }, 4 * backWithinMs);
    camera.stop();

    // Sound handed over from a little after the drop until the link came back.
    const qint64 countFrom = droppedAt + kSettlingMs;
    const qsizetype counted = std::count_if(soundsSent.begin(), soundsSent.end(),
                                            [&](qint64 sent) { return sent >= countFrom && sent < recoveredAt; });
    const QList<qint64> lateMs = latenessOfSoundBetween(arrivals(), countFrom, recoveredAt);
    ASSERT_FALSE(lateMs.isEmpty()) << "no sound arrived while the link was slow";
    const qint64 mostlyAtMost = lateMs.at(lateMs.size() * 9 / 10);
    std::cout << lateMs.size() << " of " << counted << " sounds arrived while the link was slow, 90 % at most "
              << mostlyAtMost << " ms late, all at most " << lateMs.last() << " ms; pictures back "
              << backAfterMs << " ms after the link" << std::endl;
    EXPECT_GE(lateMs.size(), drop.leastShare * double(counted));
    EXPECT_LE(mostlyAtMost, 300);
    EXPECT_LE(lateMs.last(), 1000);
    EXPECT_GE(backAfterMs, 0) << "pictures did not come back";
    EXPECT_LE(backAfterMs, backWithinMs);
}

} // namespace

TEST_P(DroppingUplink, TheVoiceHoldsWithinSecondsOfADropAndPicturesComeBackSoonAfter)
{
    QElapsedTimer clock;
    clock.start();
    OnItsOwnThread<RelayBehindSlowLink> relay(clock, kFreeLinkBytesPerSecond);
    ASSERT_TRUE(relay.ask([](RelayBehindSlowLink &relay) { return relay.listen(); }));
    const QUrl url = relay.ask([](RelayBehindSlowLink &relay) { return relay.url(); });
    expectTheVoiceToHoldAcrossADrop(GetParam(), clock, relay, url, [&relay](int bytesPerSecond) {
        relay.ask([bytesPerSecond](RelayBehindSlowLink &relay) { relay.setRate(bytesPerSecond); });
    });
}

// The sound of 48 kbit/s is Opus at 24 kbit/s.
INSTANTIATE_TEST_SUITE_P(
    RtcMediaChannel, DroppingUplink,
    testing::Values(DropCase{"To48kbits", 6000, 60, 0.95, 5000}),
    [](const testing::TestParamInfo<DropCase> &info) { return std::string(info.param.name); });

namespace {

const char *const kRealLinkChild = "VANTIKO_REAL_LINK_CHILD";

// Runs a command of the system's network tools; its output on failure.
std::optional<QString> failureOf(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return program + u' ' + arguments.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(tool.readAll())
               + tool.errorString();
    return std::nullopt;
}

QStringList words(const char *line)
{
    return QString::fromLatin1(line).split(u' ');
}

// Sets the rate of the shaped class of the loop-back interface.
std::optional<QString> shapeTo(int bytesPerSecond)
{
    return failureOf(QStringLiteral("tc"), words("class change dev lo parent 1: classid 1:20 htb rate")
                                               << QStringLiteral("%1bit").arg(qint64(bytesPerSecond) * 8));
}

} // namespace

// Runs in a child process of this program (see the test below): a network
// namespace of its own whose loop-back interface has a real link's packet
// size, and the system's traffic shaper on the connections to the relay. On
// a real link, what the sender's system took stays in flight until the far
// side acknowledges it, and after a drop it drains at the link's new rate.
TEST(RealUplinkChild, TheVoiceHoldsWithinSecondsOfADrop)
{
    if (!qEnvironmentVariableIsSet(kRealLinkChild))
        GTEST_SKIP() << "runs only as the namespace child";
    // The threads made from here on are in the new namespace too.
    ASSERT_EQ(unshare(CLONE_NEWNET), 0) << std::strerror(errno);
    for (const char *setUp : {"link set lo up", "link set lo mtu 1500"}) {
        if (const std::optional<QString> failure = failureOf(QStringLiteral("ip"), words(setUp)))
            GTEST_SKIP() << "cannot set up the loop-back interface: " << failure->toStdString();
    }
    for (const char *setUp : {"qdisc add dev lo root handle 1: htb default 10",
                              "class add dev lo parent 1: classid 1:10 htb rate 10gbit",
                              "class add dev lo parent 1: classid 1:20 htb rate 10gbit"}) {
        if (const std::optional<QString> failure = failureOf(QStringLiteral("tc"), words(setUp)))
            GTEST_SKIP() << "this system cannot shape traffic: " << failure->toStdString();
    }
    QElapsedTimer clock;
    clock.start();
    OnItsOwnThread<RelayBehindSlowLink> relay(clock, kFreeLinkBytesPerSecond);
    const QUrl url = relay.ask([](RelayBehindSlowLink &relay) { return relay.directUrl(); });
    const std::optional<QString> filtered =
        failureOf(QStringLiteral("tc"), words("filter add dev lo parent 1: protocol ip u32 match ip dport")
                                            << QString::number(url.port()) << QStringLiteral("0xffff")
                                            << QStringLiteral("flowid") << QStringLiteral("1:20"));
    ASSERT_FALSE(filtered.has_value()) << filtered->toStdString();
    // At 24 kbit/s the headers of 20 bytes of sound every 20 ms would fill
    // the link alone. From a rate that low, pictures take longer to come
    // back than on the emulated link; and a loaded machine's late reports
    // cost a few more sounds while the system's queue drains.
    expectTheVoiceToHoldAcrossADrop(DropCase{"To24kbits", 3000, 8, 0.9, 8000}, clock, relay, url, [](int bytesPerSecond) {
        const std::optional<QString> failure = shapeTo(bytesPerSecond);
        ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    });
}

TEST(RealUplink, TheVoiceHoldsWithinSecondsOfADrop)
{
    if (qEnvironmentVariableIsSet(kRealLinkChild))
        GTEST_SKIP() << "the namespace child runs only its own test";
    if (geteuid() != 0)
        GTEST_SKIP() << "making a network namespace and shaping its traffic needs root";
    const ChildTestRun child = runAsChild(kRealLinkChild, QStringLiteral("RealUplinkChild.*"), 180000);
    ASSERT_TRUE(child.finished);
    if (child.output.contains(QStringLiteral("Operation not permitted")) || child.output.contains(QStringLiteral("[  SKIPPED ]")))
        GTEST_SKIP() << child.output.toStdString();
    std::cout << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test")));
}

namespace {

bool joinRelay(QWebSocket &member, const QUrl &url, quint64 uid)
{
    bool joined = false;
    QObject::connect(&member, &QWebSocket::textMessageReceived, [&joined](const QString &text) {
        joined = joined || QJsonDocument::fromJson(text.toUtf8()).object().value("type") == QLatin1String("joined");
    });
    QObject::connect(&member, &QWebSocket::connected, [&member, uid] {
        member.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
            {"type", "join"}, {"token", DevServiceProcess::kMediaKey},
            {"channel", DevServiceProcess::kMediaChannel}, {"uid", double(uid)}}).toJson(QJsonDocument::Compact)));
    });
    member.open(url);
    const bool answered = waitUntil([&] { return joined; });
    member.disconnect();
    return answered;
}

// The teacher behind a link of 48 kbit/s from the relay, the student joined
// directly; what reaches the teacher is logged, and the relay's stamps are
// answered as the client does.
class MediaRelay : public testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(service.start(&error)) << error.toStdString();
        clock.start();
        downlink.emplace(quint16(service.mediaUrl().port()), 6000, SlowLink::Downlink);
        ASSERT_TRUE(downlink->ask([](SlowLink &link) { return link.listen(); }));
        ASSERT_TRUE(joinRelay(teacher, downlink->ask([](SlowLink &link) { return link.url(); }),
                              DevServiceProcess::kTeacherUid));
        ASSERT_TRUE(joinRelay(student, service.mediaUrl(), DevServiceProcess::kStudentUid));
        QObject::connect(&teacher, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray &message) { log.note(message); });
        new RtcMediaWriter(&teacher); // answers the relay's stamps
    }

    // The student talks for a while, soundBytes every 20 ms; answers how
    // many sounds it sent.
    int studentTalks(qint64 forMs, int soundBytes)
    {
        const qint64 from = clock.elapsed();
        int soundsSent = 0;
        QTimer microphone;
        microphone.setTimerType(Qt::PreciseTimer);
        QObject::connect(&microphone, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            for (; from + soundsSent * 20 <= now; ++soundsSent)
                student.sendBinaryMessage(
                    RtcMediaPacket{RtcMediaPacket::OpusAudio, 0, now, stamped(now, soundBytes)}.encode());
        });
        microphone.start(5);
        waitUntil([&] { return clock.elapsed() - from >= forMs; }, 2 * forMs);
        return soundsSent;
    }

    DevServiceProcess service;
    QElapsedTimer clock;
    std::optional<OnItsOwnThread<SlowLink>> downlink;
    QWebSocket teacher, student;
    ArrivalLog log{clock, {}, {}};
};

} // namespace

TEST_F(MediaRelay, SoundGoesFirstToAMemberBehindASlowLinkPicturesTakeWhatItHasLeft)
{
    // The student's sound and whole pictures of a camera's size, as fast as
    // the camera makes them, for 10 s.
    constexpr qint64 kSendingMs = 10000;
    const qint64 from = clock.elapsed();
    int soundsSent = 0, picturesSent = 0;
    QTimer camera;
    camera.setTimerType(Qt::PreciseTimer);
    QObject::connect(&camera, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        for (; from + soundsSent * 20 <= now; ++soundsSent)
            student.sendBinaryMessage(RtcMediaPacket{RtcMediaPacket::OpusAudio, 0, now, stamped(now, 60)}.encode());
        for (; from + picturesSent * 66 <= now; ++picturesSent)
            student.sendBinaryMessage(RtcMediaPacket{RtcMediaPacket::Video, 0, now, stamped(now, 4096)}.encode());
    });
    camera.start(5);
    waitUntil([&] { return clock.elapsed() - from >= kSendingMs; }, 2 * kSendingMs);
    camera.stop();
    const qint64 lastSent = clock.elapsed();
    QTest::qWait(2000);

    const QList<qint64> lateMs = latenessOfSound(log.arrivals, lastSent);
    ASSERT_FALSE(lateMs.isEmpty());
    const qint64 mostlyAtMost = lateMs.at(lateMs.size() * 9 / 10);
    const int pictures = int(ofKind(log.arrivals, RtcMediaPacket::Video).size());
    std::cout << lateMs.size() << " of " << soundsSent << " sounds forwarded, 90 % at most " << mostlyAtMost
              << " ms late, all at most " << lateMs.last() << " ms; " << pictures << " pictures" << std::endl;
    EXPECT_GE(lateMs.size(), 0.95 * soundsSent);
    EXPECT_LE(mostlyAtMost, 300);
    EXPECT_GT(pictures, 0);
}

TEST_F(MediaRelay, SoundHeldUpBehindAStalledLinkArrivesNoLaterThanWhatTheLinkItselfHeld)
{
    // The link to the teacher passes nothing for 3 s (less than the relay's
    // silence limit) while the student talks.
    downlink->ask([](SlowLink &link) { link.setRate(0); });
    const int soundsSent = studentTalks(3000, 60);
    const int heldInTheLink = downlink->ask([](SlowLink &link) { return link.waitingBytes(); });
    downlink->ask([](SlowLink &link) { link.setRate(1000 * 1000); });
    QTest::qWait(1000);

    // What the link took in before it stalled arrives late, and no sender
    // can take it back. Of the rest, the relay may have handed the system
    // only its low-water mark: sound that waited longer in the relay is
    // dropped, not played to the teacher seconds late.
    const QList<qint64> lateMs = latenessOfSound(log.arrivals, clock.elapsed());
    const qsizetype late = std::count_if(lateMs.begin(), lateMs.end(), [](qint64 ms) { return ms > 1000; });
    // An encoded sound and its frame header (2 bytes below 126).
    const int soundBytes = int(RtcMediaPacket{RtcMediaPacket::OpusAudio, 0, 0, stamped(0, 60)}.encode().size()) + 2;
    std::cout << lateMs.size() << " of " << soundsSent << " sounds arrived, " << late
              << " more than a second late; the link held " << heldInTheLink / soundBytes << std::endl;
    EXPECT_GT(late, 0) << "the link held nothing";
    EXPECT_LE(late * soundBytes, heldInTheLink + RtcMediaWriter::kUnsentLowWater + soundBytes);
    // Sound handed over once the link is back goes through.
    const qint64 now = clock.elapsed();
    student.sendBinaryMessage(RtcMediaPacket{RtcMediaPacket::OpusAudio, 0, now, stamped(now, 60)}.encode());
    EXPECT_TRUE(waitUntil([&] {
        const QList<Arrival> arrived = ofKind(log.arrivals, RtcMediaPacket::OpusAudio);
        return !arrived.isEmpty() && stampOf(arrived.last().payload) == now;
    }));
}

TEST_F(MediaRelay, AMembersOfflineComesAfterItsOwnSoundThatWaitedForTheLink)
{
    // The student talks faster than the link to the teacher carries, so its
    // sound waits in the relay, then leaves.
    int offlineAfter = -1; // sounds of the student that had arrived
    QObject::connect(&teacher, &QWebSocket::textMessageReceived, [&](const QString &text) {
        if (QJsonDocument::fromJson(text.toUtf8()).object().value("type") == QLatin1String("offline"))
            offlineAfter = int(ofKind(log.arrivals, RtcMediaPacket::OpusAudio).size());
    });
    const int soundsSent = studentTalks(1000, 200);
    student.sendTextMessage(QStringLiteral("{\"type\":\"leave\"}"));

    ASSERT_TRUE(waitUntil([&] { return offlineAfter >= 0; }));
    QTest::qWait(1000);
    const int sounds = int(ofKind(log.arrivals, RtcMediaPacket::OpusAudio).size());
    std::cout << sounds << " of " << soundsSent << " sounds arrived, " << sounds - offlineAfter
              << " after the offline" << std::endl;
    EXPECT_GT(offlineAfter, 0);
    EXPECT_EQ(sounds, offlineAfter) << "sound of a member arrived after its offline";
}

namespace {

// A JPEG of a camera's size: 320 x 240 and about 6 KB.
QByteArray cameraSizedPicture()
{
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(90, 120, 160));
    QPainter painter(&picture);
    QRandomGenerator random(7);
    for (int i = 0; i < 60; ++i)
        painter.fillRect(int(random.bounded(300)), int(random.bounded(220)), 20, 20,
                         QColor::fromRgb(random.generate() & 0xffffff));
    painter.end();
    QByteArray jpeg;
    for (int quality = 95; quality > 5 && (jpeg.isEmpty() || jpeg.size() > 7000); quality -= 5) {
        jpeg.clear();
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG", quality);
    }
    return jpeg;
}

// A teacher on another machine: joins the relay, answers its stamps and
// sends sound at 24 kbit/s and 30 pictures a second.
class Teacher : public QObject
{
public:
    Teacher(const QUrl &relay, const QByteArray &picture)
        : m_picture(picture)
    {
        if (!joinRelay(m_socket, relay, DevServiceProcess::kConsultantUid))
            return;
        new RtcMediaWriter(&m_socket); // answers the relay's stamps
        m_clock.start();
        m_camera.setTimerType(Qt::PreciseTimer);
        connect(&m_camera, &QTimer::timeout, this, &Teacher::send);
        m_camera.start(5);
    }

    bool joined() const { return m_camera.isActive(); }
    int soundsSent() const { return m_sounds; }

private:
    void send()
    {
        const qint64 now = m_clock.elapsed();
        for (; m_sounds * 20 <= now; ++m_sounds)
            m_socket.sendBinaryMessage(RtcMediaPacket{RtcMediaPacket::OpusAudio, 0, now, stamped(now, 60)}.encode());
        for (; m_pictures * 33 <= now; ++m_pictures)
            m_socket.sendBinaryMessage(RtcMediaPacket{RtcMediaPacket::Video, 0, now, m_picture}.encode());
    }

    const QByteArray m_picture;
    QWebSocket m_socket;
    QElapsedTimer m_clock;
    QTimer m_camera;
    int m_sounds = 0, m_pictures = 0;
};

} // namespace

// The student's uplink drops to 48 kbit/s behind a queue of 1.5 s, while the
// student sends its sound and camera; its downlink stays free. What the
// teacher sends reaches the student as on a free uplink.
TEST(MediaRelayToAMemberWithASlowUplink, WhatComesDownKeepsItsPace)
{
    DevServiceProcess service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    OnItsOwnThread<SlowLink> uplink(quint16(service.mediaUrl().port()), kFreeLinkBytesPerSecond, SlowLink::Uplink);
    ASSERT_TRUE(uplink.ask([](SlowLink &link) {
        link.holdUpTo(1500);
        return link.listen();
    }));
    RtcMediaChannel student(uplink.ask([](SlowLink &link) { return link.url(); }),
                            {QString::fromLatin1(DevServiceProcess::kMediaKey),
                             QString::fromLatin1(DevServiceProcess::kMediaChannel), DevServiceProcess::kStudentUid});
    student.start();
    ASSERT_TRUE(waitUntil([&] { return student.isJoined(); }));
    int soundsGot = 0, picturesGot = 0;
    QObject::connect(&student, &RtcMediaChannel::remoteAudio, [&](quint64 uid, quint8, const QByteArray &) {
        soundsGot += uid == DevServiceProcess::kConsultantUid ? 1 : 0;
    });
    QObject::connect(&student, &RtcMediaChannel::remoteVideoFrame, [&](quint64 uid, const QImage &) {
        picturesGot += uid == DevServiceProcess::kConsultantUid ? 1 : 0;
    });
    const QByteArray picture = cameraSizedPicture();
    OnItsOwnThread<Teacher> teacher(service.mediaUrl(), picture);
    ASSERT_TRUE(teacher.ask([](Teacher &teacher) { return teacher.joined(); }));

    // The student sends as the teacher does.
    QElapsedTimer clock;
    clock.start();
    int sounds = 0, pictures = 0;
    QTimer camera;
    camera.setTimerType(Qt::PreciseTimer);
    QObject::connect(&camera, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        for (; sounds * 20 <= now; ++sounds)
            student.sendAudio(stamped(now, 60), now);
        for (; pictures * 33 <= now; ++pictures)
            student.sendVideo(picture, now);
    });
    camera.start(5);

    // The teacher's pictures a second and share of its sound that reach the
    // student, and the bytes a second the relay sends it, once the links
    // found their pace. The pictures a second are the median of the
    // measure's one-second rates, so that a second in which a busy machine
    // held up a thread of the test's own link does not stand for the pace.
    struct Reached
    {
        double picturesPerSecond = 0, soundShare = 0, bytesPerSecond = 0;
    };
    const auto measure = [&](qint64 settleMs, int seconds) {
        waitUntil([&, until = clock.elapsed() + settleMs] { return clock.elapsed() >= until; }, 2 * settleMs);
        const qint64 fromMs = clock.elapsed();
        const auto teacherSent = [&] { return teacher.ask([](Teacher &teacher) { return teacher.soundsSent(); }); };
        const auto bytesDown = [&] { return uplink.ask([](SlowLink &link) { return link.bytesTheOtherWay(); }); };
        const int soundsFrom = soundsGot, sentFrom = teacherSent();
        const qint64 bytesFrom = bytesDown();
        std::vector<double> picturesEachSecond;
        for (qint64 secondFromMs = fromMs; int(picturesEachSecond.size()) < seconds;) {
            const int picturesFrom = picturesGot;
            waitUntil([&] { return clock.elapsed() >= secondFromMs + 1000; }, 2000);
            const qint64 nowMs = clock.elapsed();
            picturesEachSecond.push_back(double(picturesGot - picturesFrom) * 1000.0 / double(nowMs - secondFromMs));
            secondFromMs = nowMs;
        }
        std::sort(picturesEachSecond.begin(), picturesEachSecond.end());
        return Reached{picturesEachSecond[picturesEachSecond.size() / 2],
                       double(soundsGot - soundsFrom) / double(teacherSent() - sentFrom),
                       double(bytesDown() - bytesFrom) * 1000.0 / double(clock.elapsed() - fromMs)};
    };
    const Reached free = measure(3000, 5);
    uplink.ask([](SlowLink &link) { link.setRate(6000); });
    const Reached slowUplink = measure(3000, 7);
    std::cout << "the teacher's pictures reached the student at a median of " << free.picturesPerSecond << "/s ("
              << free.soundShare * 100 << " % of the sound, " << free.bytesPerSecond
              << " B/s from the relay) with its uplink free, at " << slowUplink.picturesPerSecond << "/s ("
              << slowUplink.soundShare * 100 << " %, " << slowUplink.bytesPerSecond << " B/s) with it at 48 kbit/s"
              << std::endl;
    EXPECT_GE(slowUplink.picturesPerSecond, 0.9 * free.picturesPerSecond);
    EXPECT_GE(slowUplink.soundShare, 0.9 * free.soundShare);
}

// A student whose computer is busy: its event loop is held for 100 ms of
// every 250 ms, so what arrives meanwhile is read late, while the link itself
// holds nothing. The scripted teacher's pictures (15 a second) still reach it
// at two thirds of their rate or more: lateness of the reader's own making is
// no full link.
TEST(MediaRelayToABusyMember, TheTeachersPicturesKeepComing)
{
    DevServiceProcess service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    RtcMediaChannel student(service.mediaUrl(),
                            {QString::fromLatin1(DevServiceProcess::kMediaKey),
                             QString::fromLatin1(DevServiceProcess::kMediaChannel), DevServiceProcess::kStudentUid});
    student.start();
    ASSERT_TRUE(waitUntil([&] { return student.isJoined(); }));
    int picturesGot = 0;
    QObject::connect(&student, &RtcMediaChannel::remoteVideoFrame, [&](quint64 uid, const QImage &) {
        picturesGot += uid == DevServiceProcess::kTeacherUid ? 1 : 0;
    });
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [] { QThread::msleep(100); }); // the loop cannot tell sleep from work
    busy.start(250);
    ASSERT_EQ(service.get(QStringLiteral("__control/teacher/join?course=") + DevServiceProcess::kLessonNow).status, 200);

    QElapsedTimer clock;
    clock.start();
    const auto waitTill = [&](qint64 atMs) { waitUntil([&] { return clock.elapsed() >= atMs; }, 2 * atMs); };
    waitTill(5000);
    const int picturesFrom = picturesGot;
    const qint64 fromMs = clock.elapsed();
    waitTill(fromMs + 6000);
    const double perSecond = double(picturesGot - picturesFrom) * 1000.0 / double(clock.elapsed() - fromMs);
    std::cout << "the teacher's pictures reached the busy student at " << perSecond << "/s" << std::endl;
    EXPECT_GE(perSecond, 10.0);
}
