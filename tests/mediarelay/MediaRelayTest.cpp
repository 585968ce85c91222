#include "DevServiceProcess.h"
#include "NonReadingWebSocket.h"
#include "TestSupport.h"
#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcMediaWriter.h"
#include "kits/rtc/wire/RtcPicturePieces.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QTimer>
#include <QSet>
#include <QJsonDocument>
#include <QTest>
#include <QJsonObject>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace {

constexpr quint64 kStudent = DevServiceProcess::kStudentUid;
constexpr quint64 kTeacher = DevServiceProcess::kTeacherUid;
constexpr quint64 kConsultant = 300001;
const QString kChannel = QString::fromLatin1(DevServiceProcess::kMediaChannel);
const QString kKey = QString::fromLatin1(DevServiceProcess::kMediaKey);

// A bare relay member: what it receives, by message (media only, not the
// relay's stamps of the link).
struct RelayPeer
{
    QWebSocket socket;
    QList<QJsonObject> texts;
    QList<RtcMediaPacket> packets;
    bool closed = false;

    explicit RelayPeer(const QUrl &url)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            texts.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray &message) {
            if (auto packet = RtcMediaPacket::decode(message); packet && packet->isMedia())
                packets.append(*packet);
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        socket.open(url);
    }

    bool connected() { return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; }); }
    void send(const QJsonObject &message)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    void join(quint64 uid, const QString &key = kKey, const QString &channel = kChannel)
    {
        send({{"type", "join"}, {"token", key}, {"channel", channel}, {"uid", double(uid)}});
    }
    // Connects and joins the channel as uid; answers whether it joined.
    bool joins(quint64 uid)
    {
        if (!connected())
            return false;
        join(uid);
        return !await("joined").isEmpty();
    }
    // Waits for a text message of the type; answers it (empty if none came).
    QJsonObject await(const QString &type, int timeoutMs = 5000)
    {
        QJsonObject found;
        waitUntil([&] {
            for (int i = 0; i < texts.size(); ++i) {
                if (texts[i].value("type").toString() == type) {
                    found = texts.takeAt(i);
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }
    void sendPacket(quint8 kind, const QByteArray &payload, quint64 uid = 0)
    {
        socket.sendBinaryMessage(RtcMediaPacket{kind, uid, 42, payload}.encode());
    }
};

class MediaRelayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(service.start(&error)) << error.toStdString();
        url = service.mediaUrl();
    }

    DevServiceProcess service;
    QUrl url;
};

} // namespace

TEST_F(MediaRelayTest, JoinIsCheckedAgainstTheRoom)
{
    struct Case { const char *name; quint64 uid; QString key; QString channel; bool joins; };
    const Case cases[] = {
        {"student", kStudent, kKey, kChannel, true},
        {"consultant", kConsultant, kKey, kChannel, true},
        {"wrong key", kStudent, QStringLiteral("dev-channel-key-course-1002"), kChannel, false},
        {"unknown channel", kStudent, kKey, QStringLiteral("rtc-none"), false},
        {"not a participant", 999, kKey, kChannel, false},
        {"uid 0", 0, kKey, kChannel, false},
    };
    for (const Case &c : cases) {
        RelayPeer peer(url);
        ASSERT_TRUE(peer.connected()) << c.name;
        peer.join(c.uid, c.key, c.channel);
        const QJsonObject answer = peer.await(c.joins ? "joined" : "join_fail");
        EXPECT_FALSE(answer.isEmpty()) << c.name;
        if (c.joins) {
            peer.join(c.uid);
            EXPECT_FALSE(peer.await("join_fail").isEmpty()) << c.name << ": a second join";
        }
    }
}

TEST_F(MediaRelayTest, ForwardsStampedPacketsToTheOthersOnlyAfterAJoin)
{
    RelayPeer student(url), teacher(url);
    ASSERT_TRUE(student.connected());
    ASSERT_TRUE(teacher.connected());
    student.sendPacket(RtcMediaPacket::Video, "before join");
    student.join(kStudent);
    teacher.join(kTeacher);
    ASSERT_FALSE(student.await("joined").isEmpty());
    const QJsonObject joined = teacher.await("joined");
    ASSERT_EQ(joined.value("users").toArray().size(), 1);

    // A forged uid is replaced by the sender's; garbage and unknown kinds are skipped.
    student.socket.sendBinaryMessage("xx");
    student.socket.sendBinaryMessage(QByteArray(RtcMediaPacket::kHeaderSize, '\x09'));
    student.sendPacket(RtcMediaPacket::Video, "picture", kTeacher);
    student.sendPacket(RtcMediaPacket::Audio, "sound");
    ASSERT_TRUE(waitUntil([&] { return teacher.packets.size() == 2; }));
    // Sound may overtake the picture.
    const qsizetype picture = teacher.packets[0].kind == RtcMediaPacket::Video ? 0 : 1;
    EXPECT_EQ(teacher.packets[picture].uid, kStudent);
    EXPECT_EQ(teacher.packets[picture].payload, "picture");
    EXPECT_EQ(teacher.packets[1 - picture].kind, RtcMediaPacket::Audio);
    QTest::qWait(100);
    EXPECT_TRUE(student.packets.isEmpty());
    EXPECT_EQ(student.socket.state(), QAbstractSocket::ConnectedState);

    const QJsonObject received = service.get("__control/media/received").json().value("received").toObject();
    EXPECT_EQ(received.value(QString::number(kStudent)).toObject().value("video").toInt(), 1);

    // Every 2 seconds each member hears of every link, its own as uid 0.
    QSet<qint64> graded;
    ASSERT_TRUE(waitUntil([&] {
        for (QJsonObject quality = student.await("quality", 100); !quality.isEmpty(); quality = student.await("quality", 0)) {
            EXPECT_GE(quality.value("rx").toInt(), 1);
            EXPECT_LE(quality.value("rx").toInt(), 6);
            graded.insert(quality.value("uid").toInteger());
        }
        return graded.size() == 2;
    }));
    EXPECT_EQ(graded, (QSet<qint64>{0, qint64(kTeacher)}));
}

TEST_F(MediaRelayTest, MuteLeaveDropAndOversizeReachTheOthers)
{
    RelayPeer student(url), teacher(url);
    ASSERT_TRUE(student.joins(kStudent));
    ASSERT_TRUE(teacher.joins(kTeacher));

    teacher.send({{"type", "mute"}, {"video", true}});
    const QJsonObject muted = student.await("muted");
    EXPECT_EQ(muted.value("uid").toInteger(), qint64(kTeacher));
    EXPECT_FALSE(muted.value("video").toBool());
    EXPECT_TRUE(muted.value("audio").toBool());

    teacher.send({{"type", "leave"}});
    QJsonObject offline = student.await("offline");
    EXPECT_EQ(offline.value("uid").toInteger(), qint64(kTeacher));
    EXPECT_EQ(offline.value("reason").toInt(), 0);

    teacher.join(kTeacher);
    ASSERT_FALSE(teacher.await("joined").isEmpty());
    ASSERT_EQ(service.get(QStringLiteral("__control/media/drop?uid=%1").arg(kTeacher)).json().value("dropped").toInt(), 1);
    offline = student.await("offline");
    EXPECT_EQ(offline.value("reason").toInt(), 1);
    EXPECT_TRUE(waitUntil([&] { return teacher.closed; }));

    // A message above the limit closes its sender's connection.
    student.sendPacket(RtcMediaPacket::Video, QByteArray(RtcMediaPacket::kMaxMessageSize, 'x'));
    EXPECT_TRUE(waitUntil([&] { return student.closed; }));
}

TEST_F(MediaRelayTest, OtherPathsAreRefused)
{
    RelayPeer stranger(QUrl(QStringLiteral("ws://127.0.0.1:%1/elsewhere").arg(service.httpPort())));
    EXPECT_TRUE(waitUntil([&] { return stranger.closed; }));
    EXPECT_EQ(service.get("media").status, 426);
}

TEST_F(MediaRelayTest, ReportsWhatEachMemberSendsOverTheLastSeconds)
{
    RelayPeer student(url), teacher(url);
    ASSERT_TRUE(student.connected());
    ASSERT_TRUE(teacher.connected());
    student.join(kStudent);
    teacher.join(kTeacher);
    ASSERT_FALSE(student.await("joined").isEmpty());
    ASSERT_FALSE(teacher.await("joined").isEmpty());

    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");

    // Sound every 20 ms and a picture every third time, for about 2 s; from
    // the other member, sound only.
    const QByteArray sound(60, '\x5a');
    teacher.sendPacket(RtcMediaPacket::OpusAudio, sound);
    qint64 soundBytes = 0, pictureBytes = 0;
    int ticks = 0;
    QElapsedTimer clock;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (!clock.isValid())
            clock.start();
        student.sendPacket(RtcMediaPacket::OpusAudio, sound);
        soundBytes += sound.size();
        if (ticks++ % 3 == 0) {
            student.sendPacket(RtcMediaPacket::Video, jpeg);
            pictureBytes += jpeg.size();
        }
    });
    pace.start(20);
    ASSERT_TRUE(waitUntil([&] { return ticks >= 100; }, 30000));
    pace.stop();
    // All the sound is forwarded; pictures as fast as the teacher's link
    // takes them, so the relay's own count tells when all have come.
    ASSERT_TRUE(waitUntil([&] {
        return std::count_if(teacher.packets.cbegin(), teacher.packets.cend(),
                             [](const RtcMediaPacket &packet) { return packet.isAudio(); }) >= 100;
    }));
    ASSERT_TRUE(waitUntil([&] {
        return service.get("__control/media/received").json().value("received").toObject()
                   .value(QString::number(kStudent)).toObject().value("video").toInt() >= 34;
    }));
    const double elapsedMs = double(clock.elapsed());

    const QJsonObject received = service.get("__control/media/received").json().value("received").toObject();
    const QJsonObject soundOnly = received.value(QString::number(kTeacher)).toObject();
    EXPECT_EQ(soundOnly.value("width").toInt(-1), 0);
    EXPECT_EQ(soundOnly.value("height").toInt(-1), 0);
    EXPECT_EQ(soundOnly.value("fps").toDouble(-1), 0.0);
    const QJsonObject sent = received.value(QString::number(kStudent)).toObject();
    EXPECT_EQ(sent.value("width").toInt(), 160);
    EXPECT_EQ(sent.value("height").toInt(), 120);
    // The span the relay divides by is its own clock's, so only the order
    // of the rate is checked against the sender's; the three measures share
    // that span, so their ratios agree (within a few per cent: a busy machine
    // can stretch the sending past the window, which then leaves out the
    // first packets).
    const double audioKbps = sent.value("audioKbps").toDouble();
    EXPECT_GT(audioKbps, soundBytes * 8 / elapsedMs / 2);
    EXPECT_LT(audioKbps, soundBytes * 8 / elapsedMs * 2);
    const double pictureToSound = double(pictureBytes) / soundBytes;
    EXPECT_NEAR(sent.value("videoKbps").toDouble() / audioKbps, pictureToSound, pictureToSound * 0.05);
    const double picturesToSound = 34.0 * 1000 / (soundBytes * 8);
    EXPECT_NEAR(sent.value("fps").toDouble() / audioKbps, picturesToSound, picturesToSound * 0.05);

    // The newest sound is kept as it came.
    const QJsonArray packets = service.get(QStringLiteral("__control/media/sound?uid=%1").arg(kStudent)).json()
                                   .value("packets").toArray();
    ASSERT_EQ(packets.size(), 100);
    EXPECT_EQ(packets.last().toObject().value("kind").toInt(), RtcMediaPacket::OpusAudio);
    EXPECT_EQ(QByteArray::fromBase64(packets.last().toObject().value("payload").toString().toLatin1()), sound);
}

TEST_F(MediaRelayTest, AConnectionThatIsNotJoinedIsCutWhateverItSends)
{
    // Each sends a packet and a mute every 300 ms, but the first.
    struct Case { const char *name; quint64 joinAs; QString key; bool leaves; bool staysOpen; };
    const Case cases[] = {
        {"silent", 0, {}, false, false},
        {"refused", kStudent, QStringLiteral("wrong"), false, false},
        {"left", kStudent, kKey, true, false},
        {"joined", kConsultant, kKey, false, true},
    };
    std::vector<std::unique_ptr<RelayPeer>> peers;
    for (const Case &c : cases) {
        peers.push_back(std::make_unique<RelayPeer>(url));
        ASSERT_TRUE(peers.back()->connected()) << c.name;
        if (c.joinAs) {
            peers.back()->join(c.joinAs, c.key);
            ASSERT_FALSE(peers.back()->await(c.key == kKey ? "joined" : "join_fail").isEmpty()) << c.name;
        }
        if (c.leaves)
            peers.back()->send({{"type", "leave"}});
    }
    QElapsedTimer clock;
    clock.start();
    QList<qint64> closedAtMs(std::size(cases), -1);
    QTimer talk;
    QObject::connect(&talk, &QTimer::timeout, [&] {
        for (size_t i = 1; i < std::size(cases); ++i) {
            if (peers[i]->closed)
                continue;
            peers[i]->sendPacket(RtcMediaPacket::OpusAudio, "sound");
            peers[i]->send({{"type", "mute"}, {"video", false}});
        }
    });
    talk.start(300);
    // Cut for silence after 6 s, found by the relay's round every 2 s.
    waitUntil([&] {
        for (size_t i = 0; i < std::size(cases); ++i) {
            if (peers[i]->closed && closedAtMs[i] < 0)
                closedAtMs[i] = clock.elapsed();
        }
        return clock.elapsed() > 9000
               && std::all_of(closedAtMs.cbegin(), closedAtMs.cend() - 1, [](qint64 at) { return at >= 0; });
    }, 20000);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        if (c.staysOpen) {
            EXPECT_EQ(closedAtMs[i], -1) << c.name;
            continue;
        }
        // Not before the last-mile probe's connection, which lives 3 s at most, is done.
        EXPECT_GE(closedAtMs[i], 4000) << c.name << " was cut after " << closedAtMs[i] << " ms (-1: never)";
    }
}

TEST_F(MediaRelayTest, AMemberThatPingsWithoutReadingIsCutOnceTooMuchWaitsForIt)
{
    RelayPeer student(url);
    ASSERT_TRUE(student.joins(kStudent));
    NonReadingWebSocket pinger;
    ASSERT_TRUE(pinger.open(url));
    pinger.sendText(QJsonDocument(QJsonObject{{"type", "join"}, {"token", kKey}, {"channel", kChannel},
                                              {"uid", double(kConsultant)}}).toJson(QJsonDocument::Compact));
    ASSERT_FALSE(student.await("online").isEmpty());

    // Answers to pings of about four times what may wait, and a packet after
    // each batch of pings and every 100 ms, so that it is never silent: the
    // relay reads the packets between the pings however long a busy machine
    // takes it to get through them.
    const qint64 answers = 4 * RtcMediaWriter::kMaxSocketBacklog;
    qint64 pinged = 0;
    QElapsedTimer sinceTalk;
    sinceTalk.start();
    const QJsonObject offline = [&] {
        QJsonObject found;
        waitUntil([&] {
            const qint64 pingedBefore = pinged;
            while (pinger.isOpen() && pinged < answers && pinger.bytesToWrite() < 64 * 1024) {
                pinger.ping();
                pinged += 127;
            }
            if (pinger.isOpen() && (pinged > pingedBefore || sinceTalk.hasExpired(100))) {
                pinger.sendBinary(RtcMediaPacket{RtcMediaPacket::OpusAudio, 0, 0, "sound"}.encode());
                sinceTalk.restart();
            }
            found = student.await("offline", 0);
            return !found.isEmpty();
        }, 20000);
        return found;
    }();
    ASSERT_FALSE(offline.isEmpty());
    EXPECT_EQ(offline.value("uid").toInteger(), qint64(kConsultant));
    EXPECT_EQ(offline.value("reason").toInt(), 1);
}

TEST_F(MediaRelayTest, APictureUpToTheLargestIsForwardedAndOneAboveItIsNotPutTogether)
{
    RelayPeer student(url), teacher(url);
    ASSERT_TRUE(student.joins(kStudent));
    ASSERT_TRUE(teacher.joins(kTeacher));
    // The relay sends pictures only as fast as the receiver's reports of its
    // stamps show the link delivers: the teacher answers them as a client does.
    new RtcMediaWriter(&teacher.socket);

    RtcPictureAssembler assembler;
    QList<qsizetype> delivered;
    QObject::connect(&teacher.socket, &QWebSocket::binaryMessageReceived, [&](const QByteArray &message) {
        const std::optional<RtcMediaPacket> packet = RtcMediaPacket::decode(message);
        if (packet && packet->kind == RtcMediaPacket::Video)
            delivered.append(packet->payload.size());
        else if (packet && packet->kind == RtcMediaPacket::VideoPiece)
            if (std::optional<QByteArray> picture = assembler.add(packet->payload))
                delivered.append(picture->size());
    });
    quint16 number = 0;
    auto sendInPieces = [&](qsizetype size) {
        const QByteArray picture(size, 'j');
        for (qsizetype offset = 0; offset < size; offset += 64 * 1024)
            student.sendPacket(RtcMediaPacket::VideoPiece, RtcPicturePieces::piece(picture, number, offset, 64 * 1024));
        ++number;
    };
    auto counted = [&] {
        return service.get("__control/media/received").json().value("received").toObject()
            .value(QString::number(kStudent)).toObject().value("video").toInt();
    };

    // The relay paces pictures to the teacher's link, from a slow start.
    const qsizetype largest = RtcPictureAssembler::kMaxPictureBytes;
    sendInPieces(largest);
    ASSERT_TRUE(waitUntil([&] { return !delivered.isEmpty(); }));
    sendInPieces(largest + 1);
    sendInPieces(2 * 1024 * 1024);
    student.sendPacket(RtcMediaPacket::Video, "last");
    ASSERT_TRUE(waitUntil([&] { return delivered.size() >= 2 && delivered.last() == 4; }));
    // What the relay took it forwarded, all of it.
    EXPECT_EQ(delivered, (QList<qsizetype>{largest, 4}));
    EXPECT_EQ(counted(), 2);
}
