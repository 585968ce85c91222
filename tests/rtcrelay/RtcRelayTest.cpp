#include "DevServiceProcess.h"
#include "NonReadingWebSocket.h"
#include "RecordingVideoSource.h"
#include "SilentTcpForwarder.h"
#include "TestSupport.h"
#include "kits/rtc/QtRtcEngine.h"
#include "kits/rtc/RtcMediaChannel.h"
#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcMediaWriter.h"
#include "kits/rtc/wire/RtcPicturePieces.h"
#include "kits/rtc/wire/RtcSendQueue.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// No sound server and no camera here: the lesson's pictures come from a video source.
const bool kNoSoundServer = qputenv("PULSE_SERVER", "unix:/nonexistent/vantiko-no-sound");

constexpr quint64 kStudent = DevServiceProcess::kStudentUid;
constexpr quint64 kTeacher = DevServiceProcess::kTeacherUid;
const QString kCourse = QString::fromLatin1(DevServiceProcess::kLessonNow);
const QString kChannel = QString::fromLatin1(DevServiceProcess::kMediaChannel);
const QString kKey = QString::fromLatin1(DevServiceProcess::kMediaKey);

struct Events : AgoraRtcEngineDelegate
{
    QList<quint64> firstRemote;
    QList<QPair<bool, quint64>> muted;
    QList<QPair<quint64, int>> offline;
    QList<QPair<quint64, int>> quality; // uid, rx
    std::function<void(quint64)> onFirstRemote;

    void firstRemoteVideoDecodedOfUid(AgoraRtcEngineKit *, quint64 uid, QSize, int) override
    {
        firstRemote << uid;
        if (onFirstRemote)
            onFirstRemote(uid);
    }
    void didVideoMuted(AgoraRtcEngineKit *, bool isMuted, quint64 uid) override { muted.append({isMuted, uid}); }
    void didOfflineOfUid(AgoraRtcEngineKit *, quint64 uid, int reason) override { offline.append({uid, reason}); }
    void networkQuality(AgoraRtcEngineKit *, quint64 uid, int, int rx) override { quality.append({uid, rx}); }
};

class RtcRelayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(service.start(&error)) << error.toStdString();
        QtRtcEngineSettings settings;
        settings.mediaUrl = service.mediaUrl();
        settings.rejoinDelaysMs = {50, 100};
        engine = std::make_unique<QtRtcEngine>(QStringLiteral("id"), settings);
        engine->setDelegate(&events);
    }

    bool teacher(const QString &command)
    {
        return service.get(QStringLiteral("__control/teacher/") + command).status == 200;
    }

    QJsonObject receivedFrom(quint64 uid)
    {
        return service.get("__control/media/received").json().value("received").toObject()
            .value(QString::number(uid)).toObject();
    }

    void joinAsStudent(const QString &key = kKey)
    {
        ASSERT_EQ(engine->joinChannelByToken(key, kChannel, {}, kStudent, nullptr), 0);
    }

    // A bare connection joins the channel as a third participant.
    void joinAsAnotherMember(QWebSocket &socket)
    {
        bool joined = false;
        const auto answers = QObject::connect(&socket, &QWebSocket::textMessageReceived, [&joined](const QString &text) {
            joined = joined || QJsonDocument::fromJson(text.toUtf8()).object().value("type") == "joined";
        });
        socket.open(service.mediaUrl());
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
            {"type", "join"}, {"token", kKey}, {"channel", kChannel}, {"uid", 300001.0}}).toJson()));
        const bool answered = waitUntil([&] { return joined; });
        QObject::disconnect(answers);
        ASSERT_TRUE(answered);
    }

    // The engine reaches the relay through a forwarder that can go silent.
    void throughForwarder(int pingIntervalMs, int silenceMs)
    {
        ASSERT_TRUE(forwarder.listen(service.httpPort()));
        QtRtcEngineSettings settings;
        QUrl url = service.mediaUrl();
        url.setPort(forwarder.port());
        settings.mediaUrl = url;
        settings.rejoinDelaysMs = {50, 100};
        settings.mediaPingIntervalMs = pingIntervalMs;
        settings.mediaSilenceMs = silenceMs;
        engine = std::make_unique<QtRtcEngine>(QStringLiteral("id"), settings);
        engine->setDelegate(&events);
    }

    DevServiceProcess service;
    SilentTcpForwarder forwarder;
    Events events;
    std::unique_ptr<QtRtcEngine> engine;
};

// Every log line of the program while a test runs.
QStringList g_logLines;
void keepLogLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logLines << message;
}

bool sameColour(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST_F(RtcRelayTest, VideoSourceFramesReachTheRelayAtAboutFifteenASecondInTheirColours)
{
    auto source = std::make_shared<RecordingVideoSource>();
    engine->setVideoSource(source);
    joinAsStudent();
    ASSERT_TRUE(waitUntil([&] { return engine->isJoined(); }));
    ASSERT_TRUE(source->isStarted());

    // A camera at 30 pictures a second, wider than the relay's 4:3, fed
    // until the relay takes about 15 of them a second: a new connection's
    // pictures come slower while it finds the pace its link takes, and a busy
    // machine's round trips make that longer. A busy machine also feeds fewer
    // than 30 a second; the engine sends about half of what it is fed, up to
    // 15 a second.
    const QColor fed(200, 40, 90);
    QImage frame(640, 360, QImage::Format_RGB32);
    frame.fill(fed);
    // The pictures the relay has counted, and the time between its first and
    // last, on the relay's own clock.
    struct RelayCount
    {
        int pictures = 0;
        double spanMs = 0;
    };
    const auto relayCount = [&] {
        const QJsonObject received = receivedFrom(kStudent);
        const int pictures = received.value("video").toInt();
        const double fps = received.value("videoFps").toDouble();
        return RelayCount{pictures, pictures > 1 && fps > 0 ? (pictures - 1) * 1000.0 / fps : 0.0};
    };
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer window;
    window.start();
    int fedInWindow = 0;
    RelayCount earlier;
    double lastRate = 0;
    double lastFedPerSecond = 0;
    bool reached = false;
    while (!reached && clock.elapsed() < 30000) {
        source->feed(frame, clock.elapsed() * 1000);
        ++fedInWindow;
        QTest::qWait(33);
        if (window.elapsed() < 2000)
            continue;
        lastFedPerSecond = fedInWindow * 1000.0 / double(window.elapsed());
        const RelayCount now = relayCount();
        if (earlier.pictures > 1 && now.spanMs > earlier.spanMs) {
            lastRate = (now.pictures - earlier.pictures) * 1000.0 / (now.spanMs - earlier.spanMs);
            reached = lastRate > 11.0 * std::min(1.0, lastFedPerSecond / 30.0);
        }
        earlier = now;
        fedInWindow = 0;
        window.restart();
    }
    EXPECT_TRUE(reached) << "the relay took " << lastRate << " pictures a second of " << lastFedPerSecond << " fed";
    const QJsonObject received = receivedFrom(kStudent);
    EXPECT_LT(received.value("videoFps").toDouble(), 17.0);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(QByteArray::fromBase64(received.value("lastPicture").toString().toLatin1()), "JPG"));
    EXPECT_EQ(picture.size(), QSize(320, 240));
    EXPECT_TRUE(sameColour(picture.pixelColor(160, 120), fed));
    EXPECT_TRUE(sameColour(picture.pixelColor(2, 2), fed));

    // Muted, nothing more is sent.
    engine->muteLocalVideoStream(true);
    QTest::qWait(100);
    const int before = receivedFrom(kStudent).value("video").toInt();
    for (int i = 0; i < 10; ++i) {
        source->feed(frame);
        QTest::qWait(70);
    }
    EXPECT_EQ(receivedFrom(kStudent).value("video").toInt(), before);
}

TEST_F(RtcRelayTest, TheTeachersMovingPictureFillsACanvasBoundOnItsFirstFrame)
{
    QWidget tile;
    tile.resize(300, 225);
    tile.show();
    events.onFirstRemote = [&](quint64 uid) {
        AgoraRtcVideoCanvas canvas;
        canvas.setUid(uid);
        canvas.setView(&tile);
        canvas.setRenderMode(AgoraVideoRenderModeHidden);
        engine->setupRemoteVideo(canvas);
    };
    joinAsStudent();
    ASSERT_TRUE(waitUntil([&] { return engine->isJoined(); }));
    ASSERT_TRUE(teacher("join?course=" + kCourse));
    ASSERT_TRUE(waitUntil([&] { return !events.firstRemote.isEmpty(); }));
    EXPECT_EQ(events.firstRemote, QList<quint64>{kTeacher});

    QTest::qWait(300);
    const QImage first = tile.grab().toImage();
    QImage second;
    EXPECT_TRUE(waitUntil([&] {
        second = tile.grab().toImage();
        return second != first;
    }, 5000)) << "the picture moves";
    // No bars: every edge of the tile is picture, not black.
    for (QPoint at : {QPoint(0, 0), QPoint(299, 0), QPoint(0, 224), QPoint(299, 224), QPoint(150, 0), QPoint(0, 112)})
        EXPECT_GT(qGray(second.pixel(at)), 40) << at.x() << "," << at.y();
    EXPECT_EQ(events.firstRemote.size(), 1); // once per uid per join
}

TEST_F(RtcRelayTest, MuteLeaveAndDropOfTheTeacherReachTheDelegate)
{
    joinAsStudent();
    ASSERT_TRUE(waitUntil([&] { return engine->isJoined(); }));
    ASSERT_TRUE(teacher("join?course=" + kCourse));
    ASSERT_TRUE(waitUntil([&] { return !events.firstRemote.isEmpty(); }));

    ASSERT_TRUE(teacher("mute?video=1"));
    ASSERT_TRUE(waitUntil([&] { return !events.muted.isEmpty(); }));
    EXPECT_EQ(events.muted.first(), qMakePair(true, kTeacher));
    ASSERT_TRUE(teacher("mute?video=0"));
    ASSERT_TRUE(waitUntil([&] { return events.muted.size() == 2; }));
    EXPECT_EQ(events.muted.last(), qMakePair(false, kTeacher));

    ASSERT_TRUE(teacher("leave"));
    ASSERT_TRUE(waitUntil([&] { return !events.offline.isEmpty(); }));
    EXPECT_EQ(events.offline.first(), qMakePair(kTeacher, 0));

    // Back again: its first picture is reported again; then dropped.
    ASSERT_TRUE(teacher("join?course=" + kCourse));
    ASSERT_TRUE(waitUntil([&] { return events.firstRemote.size() == 2; }));
    service.get(QStringLiteral("__control/media/drop?uid=%1").arg(kTeacher));
    ASSERT_TRUE(waitUntil([&] { return events.offline.size() == 2; }));
    EXPECT_EQ(events.offline.last(), qMakePair(kTeacher, 1));
}

TEST_F(RtcRelayTest, AWrongKeyIsRefusedAndNoKeyIsLogged)
{
    g_logLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLogLine);
    const QString wrongKey = QStringLiteral("dev-channel-key-course-1002");
    joinAsStudent(wrongKey);
    QTest::qWait(500);
    EXPECT_FALSE(engine->isJoined());
    EXPECT_EQ(engine->joinChannelByToken(kKey, kChannel, {}, kStudent, nullptr), -AgoraErrorCodeRefused);
    engine->leaveChannel(nullptr);
    joinAsStudent();
    ASSERT_TRUE(waitUntil([&] { return engine->isJoined(); }));
    service.get(QStringLiteral("__control/media/drop?uid=%1").arg(kStudent));
    ASSERT_TRUE(waitUntil([&] { return events.quality.contains(qMakePair(quint64(0), 6)); }));
    ASSERT_TRUE(waitUntil([&] { return engine->isJoined(); }));
    qInstallMessageHandler(previous);
    EXPECT_FALSE(g_logLines.isEmpty());
    for (const QString &line : std::as_const(g_logLines)) {
        EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
        EXPECT_FALSE(line.contains(wrongKey)) << line.toStdString();
    }
}

TEST_F(RtcRelayTest, ALostConnectionJoinsAgainSilentlyAndGarbageStopsNothing)
{
    auto source = std::make_shared<RecordingVideoSource>();
    engine->setVideoSource(source);
    joinAsStudent();
    ASSERT_TRUE(waitUntil([&] { return engine->isJoined(); }));
    ASSERT_TRUE(teacher("join?course=" + kCourse));
    ASSERT_TRUE(waitUntil([&] { return !events.firstRemote.isEmpty(); }));

    service.get(QStringLiteral("__control/media/drop?uid=%1").arg(kStudent));
    ASSERT_TRUE(waitUntil([&] { return events.quality.contains(qMakePair(quint64(0), 6)); }));
    ASSERT_TRUE(waitUntil([&] { return engine->isJoined(); }));

    // A member sending garbage: pictures that are not JPEG, short and unknown messages.
    QWebSocket stranger;
    joinAsAnotherMember(stranger);
    for (int i = 0; i < 20; ++i) {
        stranger.sendBinaryMessage(RtcMediaPacket{RtcMediaPacket::Video, 0, 0, QByteArray(500, char(i))}.encode());
        stranger.sendBinaryMessage(QByteArray(3, 'x'));
        stranger.sendTextMessage(QStringLiteral("{not json"));
    }
    QTest::qWait(300);
    EXPECT_TRUE(engine->isJoined());
    EXPECT_EQ(stranger.state(), QAbstractSocket::ConnectedState);
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    const int before = receivedFrom(kStudent).value("video").toInt();
    for (int i = 0; i < 5; ++i) {
        source->feed(frame);
        QTest::qWait(80);
    }
    EXPECT_TRUE(waitUntil([&] { return receivedFrom(kStudent).value("video").toInt() > before; }));
}

TEST_F(RtcRelayTest, ATeacherWhoLeftWhileThePathWasSilentIsReportedOfflineOnTheRejoinAndItsPictureGoes)
{
    throughForwarder(200, 1500);
    // The tile's own background stands for its no-video image.
    const QColor noVideo(173, 178, 190);
    QWidget tile;
    tile.resize(300, 225);
    tile.setAutoFillBackground(true);
    QPalette palette = tile.palette();
    palette.setColor(QPalette::Window, noVideo);
    tile.setPalette(palette);
    tile.show();
    events.onFirstRemote = [&](quint64 uid) {
        AgoraRtcVideoCanvas canvas;
        canvas.setUid(uid);
        canvas.setView(&tile);
        engine->setupRemoteVideo(canvas);
    };
    const auto tileCentre = [&] { return tile.grab().toImage().pixelColor(150, 112); };
    joinAsStudent();
    ASSERT_TRUE(waitUntil([&] { return engine->isJoined(); }));
    ASSERT_TRUE(teacher("join?course=" + kCourse));
    ASSERT_TRUE(waitUntil([&] { return !events.firstRemote.isEmpty() && tileCentre() != noVideo; }));

    // Only a report of the silence to come counts.
    events.quality.clear();
    forwarder.goSilent();
    ASSERT_TRUE(teacher("leave"));
    ASSERT_TRUE(waitUntil([&] { return events.quality.contains(qMakePair(quint64(0), 6)); }));
    EXPECT_FALSE(engine->isJoined());
    EXPECT_TRUE(events.offline.isEmpty());
    forwarder.resume();

    ASSERT_TRUE(waitUntil([&] { return !events.offline.isEmpty(); }));
    EXPECT_EQ(events.offline, (QList<QPair<quint64, int>>{{kTeacher, AgoraUserOfflineReasonDropped}}));
    EXPECT_TRUE(engine->isJoined());
    EXPECT_TRUE(waitUntil([&] { return tileCentre() == noVideo; }));

    // Back in the lesson, its first picture is reported again.
    ASSERT_TRUE(teacher("join?course=" + kCourse));
    ASSERT_TRUE(waitUntil([&] { return events.firstRemote.size() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return tileCentre() != noVideo; }));
}

TEST_F(RtcRelayTest, ASilentPathReadsAsDownWithinSecondsAndIsJoinedAgainWhenItComesBack)
{
    // The engine's own liveness timings.
    const QtRtcEngineSettings defaults;
    throughForwarder(defaults.mediaPingIntervalMs, defaults.mediaSilenceMs);
    joinAsStudent();
    ASSERT_TRUE(waitUntil([&] { return engine->isJoined(); }));
    ASSERT_TRUE(teacher("join?course=" + kCourse));
    ASSERT_TRUE(waitUntil([&] { return !events.firstRemote.isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !events.quality.isEmpty(); }));

    // Only a report of the silence to come counts.
    events.quality.clear();
    forwarder.goSilent();
    qint64 noticedAfter = -1;
    ASSERT_TRUE(waitUntil([&] {
        // The silence as the engine lived it: from the last bytes passed on to it.
        noticedAfter = forwarder.msSinceLastToClient();
        return events.quality.contains(qMakePair(quint64(0), 6));
    }));
    EXPECT_FALSE(engine->isJoined());
    // Not before the stated silence; on an idle machine within about a second after it.
    EXPECT_GE(noticedAfter, defaults.mediaSilenceMs - 100);
    std::cout << "silence noticed after " << noticedAfter << " ms" << std::endl;
    QTest::qWait(2000); // attempts while still silent fail and are tried again
    EXPECT_FALSE(engine->isJoined());

    forwarder.resume();
    events.quality.clear();
    ASSERT_TRUE(waitUntil([&] { return engine->isJoined(); }));
    // The relay grades the link again and the teacher's pictures keep coming.
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(events.quality.cbegin(), events.quality.cend(),
                           [](auto q) { return q.first == 0 && q.second < 6; });
    }));
    const int pictures = events.firstRemote.size();
    EXPECT_TRUE(events.offline.isEmpty());
    EXPECT_EQ(pictures, 1); // the teacher stayed, its tile with it
}

namespace {

// Kilobytes of this process's memory: "VmRSS" now or "VmHWM" at its peak.
qint64 memoryKib(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak over again from what the process holds now.
bool resetMemoryPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// A JPEG as large as a relay message takes, that takes a while to decode.
QByteArray largePicture()
{
    QImage image(1280, 960, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256 ^ random.bounded(64), y % 256, random.bounded(96)));
    const qsizetype limit = RtcMediaPacket::kMaxMessageSize - RtcMediaPacket::kHeaderSize;
    QByteArray best;
    for (int quality = 100; quality > 5 && best.isEmpty(); quality -= 5) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", quality);
        if (bytes.size() <= limit)
            best = bytes;
    }
    return best;
}

} // namespace

TEST_F(RtcRelayTest, APeerFloodingLargePicturesKeepsTheClientsMemoryBounded)
{
    const QByteArray picture = largePicture();
    ASSERT_GT(picture.size(), 200 * 1024);
    joinAsStudent();
    ASSERT_TRUE(waitUntil([&] { return engine->isJoined(); }));
    QWebSocket peer;
    joinAsAnotherMember(peer);

    // 400 pictures, about 100 MiB, as fast as the relay takes them.
    const QByteArray packet = RtcMediaPacket{RtcMediaPacket::Video, 0, 0, picture}.encode();
    ASSERT_TRUE(resetMemoryPeak());
    const qint64 startKib = memoryKib("VmRSS");
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(waitUntil([&] { return peer.bytesToWrite() < 1024 * 1024; }, 30000));
        peer.sendBinaryMessage(packet);
    }
    ASSERT_TRUE(waitUntil([&] { return peer.bytesToWrite() == 0; }, 30000));
    // The relay paces pictures to what the student's link takes, so the first
    // one may come a while after the flood.
    ASSERT_TRUE(waitUntil([&] { return !events.firstRemote.isEmpty(); }));
    QTest::qWait(1000);
#ifndef VANTIKO_SANITIZED
    // A sanitizer's shadow memory and quarantine make the process's figures
    // meaningless; the check is left to the plain build.
    const qint64 growthKib = memoryKib("VmHWM") - startKib;
    std::cout << "memory grew by at most " << growthKib / 1024 << " MiB during the flood" << std::endl;
    // Three waiting pictures and three decoded ones of 1280 x 960 (5 MiB each)
    // at each step, a picture in the decoder and the last one shown: about
    // 40 MiB, with room for what the allocator keeps per thread on a busy
    // machine. Pictures kept without a bound would hold the flood's 100 MiB.
    EXPECT_LT(growthKib, 64 * 1024);
#else
    Q_UNUSED(startKib);
#endif
    EXPECT_TRUE(engine->isJoined());
    EXPECT_EQ(events.firstRemote, QList<quint64>{300001});
}

TEST_F(RtcRelayTest, WhileTheRelayReadsNothingLittleWaitsAndStaleSoundIsDropped)
{
    RtcMediaChannel channel(service.mediaUrl(), {kKey, kChannel, kStudent});
    channel.start();
    ASSERT_TRUE(waitUntil([&] { return channel.isJoined(); }));

    // The service stops reading: the socket's buffers fill, then the channel's.
    ASSERT_EQ(::kill(pid_t(service.processId()), SIGSTOP), 0);
    auto stopped = qScopeGuard([&] { ::kill(pid_t(service.processId()), SIGCONT); });
    const QByteArray picture(200 * 1024, 'p');
    const QByteArray sound(640, 's');
    qsizetype mostUnsent = 0;
    for (int i = 0; i < 150; ++i) {
        channel.sendVideo(picture, i);
        for (int j = 0; j < 5; ++j)
            channel.sendAudio(sound, i);
        QCoreApplication::processEvents();
        mostUnsent = std::max(mostUnsent, channel.unsentBytes());
    }
    std::cout << "at most " << mostUnsent / 1024 << " KiB waited to be sent" << std::endl;
    // The queue's budget and the one message in the socket's buffer, with
    // its frame header (at most 14 bytes).
    EXPECT_LE(mostUnsent, RtcSendQueue::kMaxBytes + picture.size() + RtcMediaPacket::kHeaderSize + 14);

    // Once the relay reads again, sound that waited too long is not sent, and
    // new sound goes through.
    QTest::qWait(int(RtcSendQueue::kMaxSoundWaitMs) + 100);
    stopped.dismiss();
    ASSERT_EQ(::kill(pid_t(service.processId()), SIGCONT), 0);
    QTest::qWait(1000);
    const int stale = receivedFrom(kStudent).value("audio").toInt();
    for (int j = 0; j < 5; ++j)
        channel.sendAudio(sound, 150);
    EXPECT_TRUE(waitUntil([&] { return receivedFrom(kStudent).value("audio").toInt() >= stale + 5; }, 15000));
    std::cout << stale << " of 750 waiting sounds were sent" << std::endl;
    EXPECT_LT(stale, 750);
    EXPECT_TRUE(channel.isJoined());
    EXPECT_LT(receivedFrom(kStudent).value("video").toInt(), 150);
}

TEST(RtcMediaChannel, ARelayThatPingsWithoutReadingIsCutOnceTooMuchWaitsForItAndJoinedAgain)
{
    // A relay that answers the join, says something every 300 ms, so that
    // the connection is never silent, and sends pings that ask for about four
    // times as much as may wait, reading nothing.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<NonReadingWebSocket>> connections;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        NonReadingWebSocket *relay = connections.emplace_back(std::make_unique<NonReadingWebSocket>()).get();
        if (relay->accept(server.nextPendingConnection()))
            relay->sendText(R"({"type":"joined","channel":"c","uid":200001,"users":[]})");
    });
    const qint64 asked = 4 * RtcMediaWriter::kMaxSocketBacklog;
    qint64 pinged = 0;
    QTimer talk;
    QObject::connect(&talk, &QTimer::timeout, [&] {
        if (connections.size() == 1)
            connections.front()->sendText(R"({"type":"quality","uid":0,"tx":1,"rx":1})");
    });
    talk.start(300);

    RtcMediaChannel channel(QUrl(QStringLiteral("ws://127.0.0.1:%1/media").arg(server.serverPort())),
                            {QStringLiteral("key"), QStringLiteral("c"), 200001});
    channel.setRejoinDelays({50});
    channel.start();
    ASSERT_TRUE(waitUntil([&] { return channel.isJoined(); }));
    qsizetype mostUnsent = 0;
    const bool joinedAgain = waitUntil([&] {
        NonReadingWebSocket &relay = *connections.front();
        while (relay.isOpen() && pinged < asked && relay.bytesToWrite() < 64 * 1024) {
            relay.ping();
            pinged += 131; // the answer, masked
        }
        mostUnsent = std::max(mostUnsent, channel.unsentBytes());
        return connections.size() > 1;
    }, 20000);
    std::cout << "at most " << mostUnsent / 1024 << " KiB waited to be sent" << std::endl;
    // What may wait, and the answers to what was read at once.
    EXPECT_LE(mostUnsent, 2 * RtcMediaWriter::kMaxSocketBacklog);
    EXPECT_TRUE(joinedAgain);
    EXPECT_TRUE(waitUntil([&] { return channel.isJoined(); }));
}

TEST(RtcMediaChannel, MediaComesOnlyFromTheMembersTheRelayAnnouncedWhileTheyArePresent)
{
    // A relay that lets the test say what it sends once the channel joined.
    QWebSocketServer server(QStringLiteral("relay"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QWebSocket *relay = nullptr;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
        relay = server.nextPendingConnection();
        QObject::connect(relay, &QWebSocket::textMessageReceived, [&](const QString &text) {
            if (text.contains(QLatin1String("\"join\"")))
                relay->sendTextMessage(R"({"type":"joined","channel":"c","uid":200001,"users":[{"uid":1,"video":true,"audio":true}]})");
        });
    });
    RtcMediaChannel channel(server.serverUrl(), {QStringLiteral("key"), QStringLiteral("c"), 200001});
    QList<QPair<quint64, QRgb>> pictures;
    QList<quint64> sounds;
    QObject::connect(&channel, &RtcMediaChannel::remoteVideoFrame, [&](quint64 uid, const QImage &frame) {
        pictures.append({uid, frame.pixel(4, 4) & 0xf0f0f0});
    });
    QObject::connect(&channel, &RtcMediaChannel::remoteAudio, [&](quint64 uid) { sounds.append(uid); });
    channel.start();
    ASSERT_TRUE(waitUntil([&] { return channel.isJoined(); }));

    auto jpeg = [](Qt::GlobalColor colour) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    };
    auto send = [&](quint8 kind, quint64 uid, const QByteArray &payload) {
        relay->sendBinaryMessage(RtcMediaPacket{kind, uid, 0, payload}.encode());
    };
    auto say = [&](const char *json) { relay->sendTextMessage(QString::fromLatin1(json)); };
    const QRgb white = qRgb(255, 255, 255) & 0xf0f0f0, green = qRgb(0, 255, 0) & 0xf0f0f0;
    // Each step ends with a picture that must come, so that all before it was
    // handled; only a few pictures wait to be decoded at a time.
    auto step = [&](const std::function<void()> &sending, quint64 lastUid) {
        const qsizetype before = pictures.size();
        sending();
        return waitUntil([&] {
            return std::any_of(pictures.cbegin() + before, pictures.cend(), [&](auto p) { return p.first == lastUid; });
        });
    };

    // A sender never announced: neither its sound nor its picture.
    ASSERT_TRUE(step([&] {
        send(RtcMediaPacket::OpusAudio, 2, "sound");
        send(RtcMediaPacket::Video, 2, jpeg(Qt::blue));
        send(RtcMediaPacket::Video, 1, jpeg(Qt::white));
    }, 1));
    // The first piece of a picture from before its sender was announced is
    // not kept, so that picture never comes whole.
    const QByteArray red = jpeg(Qt::red);
    ASSERT_TRUE(step([&] {
        send(RtcMediaPacket::VideoPiece, 3, RtcPicturePieces::piece(red, 9, 0, red.size() / 2));
        say(R"({"type":"online","uid":3,"video":true,"audio":true})");
        send(RtcMediaPacket::VideoPiece, 3, RtcPicturePieces::piece(red, 9, red.size() / 2, red.size()));
        send(RtcMediaPacket::Video, 3, jpeg(Qt::green));
    }, 3));
    // A member that went is forgotten.
    ASSERT_TRUE(step([&] {
        say(R"({"type":"offline","uid":1,"reason":0})");
        send(RtcMediaPacket::OpusAudio, 1, "sound");
        send(RtcMediaPacket::Video, 1, jpeg(Qt::white));
        send(RtcMediaPacket::Video, 3, jpeg(Qt::green));
    }, 3));
    EXPECT_EQ(pictures, (QList<QPair<quint64, QRgb>>{{1, white}, {3, green}, {3, green}}));
    EXPECT_TRUE(sounds.isEmpty());
}
