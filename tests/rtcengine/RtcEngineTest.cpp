/*
 * Checks the video view's crop and letterbox geometry and drawing, the level meter's smoothing,
 * quality grades from pings, and the last-mile probe against local relays: an answering one, a
 * closed port, one that never completes the handshake, and no address. It then checks an engine
 * that finds no sound or camera devices, the speaker volume, and a custom video source driven
 * through preview, channel and replacement. `Recorder` collects each probe grade in order.
 * `settingsFor` shortens the probe timings so results arrive within the test's waits.
 */
#include "RecordingVideoSource.h"
#include "ReservedPort.h"
#include "TestSupport.h"
#include "kits/rtc/QtRtcEngine.h"
#include "kits/rtc/RtcLastmileProbe.h"
#include "kits/rtc/RtcLevelMeter.h"
#include "kits/rtc/RtcSpeakerVolume.h"
#include "kits/rtc/RtcVideoView.h"
#include "kits/rtc/wire/RtcQuality.h"

#include <QPainter>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

namespace {

// This program runs as a machine without sound server or camera would.
const bool kNoSoundServer = qputenv("PULSE_SERVER", "unix:/nonexistent/vantiko-no-sound");

// Grades are appended in delivery order, so the probe test can wait for a first and then a second
// one.
struct Recorder : AgoraRtcEngineDelegate
{
    QList<int> lastmile;
    void lastmileQuality(AgoraRtcEngineKit *, int quality) override { lastmile << quality; }
};

// A result is due within 400 ms and repeats every 200 ms with pings 10 ms apart; the probe test's
// 2500 ms and 700 ms waits are sized against these.
QtRtcEngineSettings settingsFor(const QUrl &relay)
{
    QtRtcEngineSettings settings;
    settings.mediaUrl = relay;
    settings.lastmileResultWithinMs = 400;
    settings.lastmileIntervalMs = 200;
    settings.lastmilePingSpacingMs = 10;
    return settings;
}

} // namespace

TEST(RtcVideoView, CoverCropsCentredAndFitLetterboxes)
{
    struct Case { const char *name; QSizeF frame; QRectF cover; };
    const QSizeF tile(300, 225);
    const Case cases[] = {
        {"4:3 fills", {320, 240}, {0, 0, 320, 240}},
        {"16:9 loses its sides", {320, 180}, {40, 0, 240, 180}},
        {"portrait loses top and bottom", {240, 320}, {0, 70, 240, 180}},
        {"2x2 keeps the middle band", {2, 2}, {0, 0.25, 2, 1.5}},
    };
    for (const Case &c : cases) {
        const QRectF cover = RtcVideoView::coverSource(c.frame, tile);
        EXPECT_NEAR(cover.x(), c.cover.x(), 1e-9) << c.name;
        EXPECT_NEAR(cover.y(), c.cover.y(), 1e-9) << c.name;
        EXPECT_NEAR(cover.width(), c.cover.width(), 1e-9) << c.name;
        EXPECT_NEAR(cover.height(), c.cover.height(), 1e-9) << c.name;
    }
    // 320 wide is scaled by 300/320 = 0.9375 to a height of 168.75, centred at y = (225 −
    // 168.75)/2 = 28.125.
    EXPECT_EQ(RtcVideoView::fitTarget({320, 180}, tile), QRectF(0, 28.125, 300, 168.75));
    // A frame of zero size gives an empty crop rather than a division by zero.
    EXPECT_TRUE(RtcVideoView::coverSource({0, 0}, tile).isEmpty());
}

TEST(RtcVideoView, DrawsTheFrameOverTheWholeViewAndFollowsItsSize)
{
    QWidget host;
    host.resize(300, 225);
    host.show();
    // The host widget is the view's parent and deletes it; hidden mode crops like `coverSource`.
    auto *view = new RtcVideoView(&host, AgoraVideoRenderModeHidden);
    // A wide frame: red margins that must be cropped away, green inside.
    QImage frame(320, 180, QImage::Format_RGB32);
    frame.fill(Qt::red);
    QPainter(&frame).fillRect(QRect(40, 0, 240, 180), Qt::green);
    view->setFrame(frame);
    const QImage shot = host.grab().toImage();
    // Both corners and the centre are green, so the red 40-pixel margins on each side were cropped
    // away.
    for (QPoint at : {QPoint(0, 0), QPoint(299, 224), QPoint(150, 112)})
        EXPECT_EQ(QColor(shot.pixel(at)), QColor(Qt::green)) << at.x() << "," << at.y();

    host.resize(400, 100);
    // The view tracks its host's size and lets mouse events pass through to the host.
    EXPECT_EQ(view->geometry(), QRect(0, 0, 400, 100));
    EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(RtcLevelMeter, PeaksAsLevelsAveragedOverTheSmoothingWindows)
{
    // Full scale maps to 255, and -32768 also gives 255. 16384 gives 16384 × 255 / 32767 ≈ 127.5,
    // which rounds to 128. With smoothing over 3, peaks 255, 0, 0 average to 255, 128, 85; a
    // window of all silence is not reported.
    struct Case { const char *name; int smooth; QList<int> peaks; QList<std::optional<int>> reports; };
    const Case cases[] = {
        {"silence is not reported", 1, {0, 0}, {std::nullopt, std::nullopt}},
        {"full scale", 1, {32767, -32768}, {255, 255}},
        {"half scale", 1, {16384}, {128}},
        {"smoothing over 3", 3, {32767, 0, 0, 0}, {255, 128, 85, std::nullopt}},
    };
    for (const Case &c : cases) {
        RtcLevelMeter meter(c.smooth);
        QList<std::optional<int>> reports;
        for (int peak : c.peaks) {
            const qint16 samples[] = {0, qint16(peak), 0};
            meter.addSamples(samples, 3);
            reports << meter.closeWindow();
        }
        EXPECT_EQ(reports, c.reports) << c.name;
    }
}

TEST(RtcQuality, WorseOfRoundTripAndLoss)
{
    // Round trips of 10, 60, 150, 300, 500 and 900 ms grade 1 to 6. Four of five replies (20 %
    // lost) give 3, and no replies give 6. With {450, 10, 10, 10} the median is 10, so the grade
    // comes only from the loss.
    struct Case { QList<int> roundTrips; int sent; int quality; };
    const Case cases[] = {
        {{10, 10, 10, 10, 10}, 5, 1}, {{60, 60, 60, 60, 60}, 5, 2}, {{150, 150, 150, 150, 150}, 5, 3},
        {{300, 300, 300, 300, 300}, 5, 4}, {{500, 500, 500, 500, 500}, 5, 5}, {{900, 900, 900, 900, 900}, 5, 6},
        {{10, 10, 10, 10}, 5, 3},   // 20 % lost
        {{10, 10, 10}, 5, 5},       // 40 % lost
        {{10, 10}, 5, 6},           // 60 % lost
        {{10, 10, 10, 10}, 5, 3},
        {{450, 10, 10, 10}, 5, 3},  // median round trip
        {{}, 5, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RtcQuality::ofPings(c.roundTrips, c.sent), c.quality) << c.roundTrips.size();
}

TEST(RtcLastmileProbe, ResultsForReachableUnreachableSlowAndMissingRelays)
{
    QWebSocketServer relay(QStringLiteral("relay"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost, 0));
    // Each accepted socket is parented to the server, so it stays open for the probe and is freed
    // with the server.
    QObject::connect(&relay, &QWebSocketServer::newConnection, [&] { relay.nextPendingConnection()->setParent(&relay); });
    // Takes connections and never answers the handshake.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    ReservedPort closed;
    ASSERT_NE(closed.port(), 0);

    struct Case { const char *name; QUrl url; int quality; };
    // An empty URL grades 0; both failing relays grade 6.
    const Case cases[] = {
        {"reachable", QUrl(QStringLiteral("ws://127.0.0.1:%1/media").arg(relay.serverPort())), 1},
        {"unreachable", QUrl(QStringLiteral("ws://127.0.0.1:%1/media").arg(closed.port())), 6},
        {"time-out", QUrl(QStringLiteral("ws://127.0.0.1:%1/media").arg(silent.serverPort())), 6},
        {"no address", QUrl(), 0},
    };
    for (const Case &c : cases) {
        QtRtcEngine engine(QStringLiteral("id"), settingsFor(c.url));
        Recorder recorder;
        engine.setDelegate(&recorder);
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(engine.enableLastmileTest(), 0);
        ASSERT_TRUE(waitUntil([&] { return !recorder.lastmile.isEmpty(); })) << c.name;
        // Within the 400 ms time-out, with room for a busy machine; without
        // one, a relay that never answers would keep the result back for good.
        EXPECT_LT(clock.elapsed(), 2500) << c.name;
        // A reachable relay's grade depends on the machine's load (the grades
        // themselves are RtcQuality's test); it is never down or unknown.
        if (c.quality == 1) {
            EXPECT_GE(recorder.lastmile.first(), 1) << c.name;
            EXPECT_LE(recorder.lastmile.first(), 5) << c.name;
        } else {
            EXPECT_EQ(recorder.lastmile.first(), c.quality) << c.name;
        }
        // Then again every interval, and nothing once disabled.
        ASSERT_TRUE(waitUntil([&] { return recorder.lastmile.size() >= 2; })) << c.name;
        // After disabling, 700 ms spans more than three 200 ms intervals, so any further result
        // would show.
        engine.disableLastmileTest();
        const qsizetype seen = recorder.lastmile.size();
        QTest::qWait(700);
        EXPECT_EQ(recorder.lastmile.size(), seen) << c.name;
    }
}

TEST(QtRtcEngineWithoutDevices, ListsNothingAndOpensNothing)
{
    // With the sound server set to a path that does not exist (`kNoSoundServer`), every device
    // list is present but empty; the render type has no list at all.
    QtRtcEngine engine(QStringLiteral("id"), settingsFor(QUrl()));
    for (int type : {AgoraMediaDeviceTypeAudioRecording, AgoraMediaDeviceTypeAudioPlayout,
                     AgoraMediaDeviceTypeVideoCapture}) {
        const auto devices = engine.enumerateDevices(type);
        ASSERT_TRUE(devices.has_value()) << type;
        EXPECT_TRUE(devices->isEmpty()) << type;
    }
    EXPECT_FALSE(engine.enumerateDevices(AgoraMediaDeviceTypeVideoRender).has_value());

    QWidget view;
    // Each start fails with the negated no-device code and opens nothing, so no view is added to
    // `view`.
    EXPECT_EQ(engine.startPreview(), -AgoraErrorCodeNoDevice);
    EXPECT_EQ(engine.startCaptureDeviceTest(&view), -AgoraErrorCodeNoDevice);
    EXPECT_EQ(engine.startEchoTest(nullptr), -AgoraErrorCodeNoDevice);
    EXPECT_FALSE(engine.isCameraOpen());
    EXPECT_FALSE(engine.isMicrophoneOpen());
    EXPECT_FALSE(engine.isEchoTesting());
    EXPECT_TRUE(view.findChildren<RtcVideoView *>().isEmpty());
}

TEST(QtRtcEngineWithoutDevices, SpeakerVolumeIsTheApplicationLevel)
{
    QtRtcEngine engine(QStringLiteral("id"), settingsFor(QUrl()));
    // The volume is kept by the application: 0 to 255 maps to an output factor of volume/255, and
    // 256 is rejected.
    for (int volume : {0, 1, 16, 128, 254, 255}) {
        EXPECT_EQ(engine.setDeviceVolume(AgoraMediaDeviceTypeAudioPlayout, volume), 0);
        EXPECT_EQ(engine.getDeviceVolume(AgoraMediaDeviceTypeAudioPlayout), volume);
        EXPECT_FLOAT_EQ(RtcSpeakerVolume::instance().outputFactor(), volume / 255.0f);
    }
    EXPECT_FALSE(RtcSpeakerVolume::instance().usesSoundServer());
    EXPECT_EQ(engine.setDeviceVolume(AgoraMediaDeviceTypeAudioPlayout, 256), -AgoraErrorCodeInvalidArgument);
    EXPECT_EQ(engine.getDeviceVolume(AgoraMediaDeviceTypeAudioRecording), -AgoraErrorCodeNotSupported);
}

TEST(QtRtcEngineVideoSource, DrivesTheSourceAndShowsItsFramesInTheLocalCanvas)
{
    // The relay URL lets the channel be joined without any answer being needed.
    QtRtcEngine engine(QStringLiteral("id"), settingsFor(QUrl(QStringLiteral("ws://127.0.0.1:9/media"))));
    struct FirstFrames : AgoraRtcEngineDelegate
    {
        QList<QSize> sizes;
        void firstLocalVideoFrameWithSize(AgoraRtcEngineKit *, QSize size, int) override { sizes << size; }
    } delegate;
    engine.setDelegate(&delegate);
    auto first = std::make_shared<RecordingVideoSource>();
    auto second = std::make_shared<RecordingVideoSource>();
    QWidget tile;
    tile.resize(300, 225);
    AgoraRtcVideoCanvas canvas;
    canvas.setView(&tile);
    engine.setupLocalVideo(canvas);

    engine.setVideoSource(first);
    // Two previews and a join give one `shouldStart`. The frames come from the source, so no
    // camera is opened.
    engine.startPreview();
    engine.startPreview();
    engine.joinChannelByToken(QStringLiteral("key"), QStringLiteral("room"), {}, 7, nullptr);
    EXPECT_EQ(first->calls(), (QStringList{"bufferType", "shouldInitialize", "setConsumer", "shouldStart"}));
    EXPECT_FALSE(engine.isCameraOpen());

    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    first->feed(frame);
    first->feed(frame);
    ASSERT_TRUE(waitUntil([&] { return !delegate.sizes.isEmpty(); }));
    // Waits past the first report so that a second one for the same preview would be caught.
    QTest::qWait(50);
    EXPECT_EQ(delegate.sizes, QList<QSize>{QSize(640, 480)}); // once per preview
    EXPECT_EQ(QColor(tile.grab().toImage().pixel(150, 112)), QColor(Qt::blue));

    // Stopping the preview while still in the channel keeps the source running. Leaving stops it,
    // and the new preview starts it again. The replacement then stops and disposes it.
    engine.stopPreview();
    engine.leaveChannel(nullptr);
    engine.startPreview();
    engine.setVideoSource(second);
    EXPECT_EQ(first->calls().mid(4), (QStringList{"shouldStop", "shouldStart", "shouldStop", "shouldDispose"}));
    EXPECT_EQ(second->calls(), (QStringList{"bufferType", "shouldInitialize", "setConsumer", "shouldStart"}));
    // Clearing the source stops and disposes the second one; the first is not touched again.
    engine.setVideoSource(nullptr);
    EXPECT_EQ(second->calls().mid(4), (QStringList{"shouldStop", "shouldDispose"}));

    // A second canvas replaces the first; a deleted view is dropped.
    QWidget other;
    canvas.setView(&other);
    engine.setupLocalVideo(canvas);
    EXPECT_TRUE(tile.findChildren<RtcVideoView *>().isEmpty());
    EXPECT_EQ(other.findChildren<RtcVideoView *>().size(), 1);
}

// The capture test draws the source's frames into the given view; deleting that view stops the
// source, and a null view is rejected.
TEST(QtRtcEngineVideoSource, ACaptureTestWhoseViewGoesLetsTheSourceGo)
{
    QtRtcEngine engine(QStringLiteral("id"), settingsFor(QUrl()));
    auto source = std::make_shared<RecordingVideoSource>();
    engine.setVideoSource(source);
    auto view = std::make_unique<QWidget>();
    view->resize(200, 100);
    ASSERT_EQ(engine.startCaptureDeviceTest(view.get()), 0);
    EXPECT_TRUE(source->isStarted());
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(Qt::magenta);
    source->feed(frame);
    EXPECT_TRUE(waitUntil([&] { return QColor(view->grab().toImage().pixel(100, 50)) == QColor(Qt::magenta); }));

    // Only deleting the view happens here; no stop is called, yet the source must end up stopped.
    view.reset();
    EXPECT_FALSE(source->isStarted());
    EXPECT_EQ(engine.startCaptureDeviceTest(nullptr), -AgoraErrorCodeInvalidArgument);
}
