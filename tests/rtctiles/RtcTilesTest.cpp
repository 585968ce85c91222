/*
 * Checks that a remote teacher stream and a local camera preview each fill their on-screen video
 * tiles edge to edge. The test starts a local dev service, points a QtRtcEngine at its media URL
 * and builds a column of two tiles. A delegate binds the teacher tile to the remote video once the
 * first remote frame decodes. A timer feeds synthetic frames as the local camera. After joining
 * and asking the service to bring the teacher in, it grabs the column and samples the corners of
 * both pictures.
 */
#include "DevServiceProcess.h"
#include "RecordingVideoSource.h"
#include "TestSupport.h"
#include "kits/rtc/QtRtcEngine.h"

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Runs at static initialisation, before any test, so audio cannot reach a sound server; the bool
// only exists to force the call.
const bool kNoSoundServer = qputenv("PULSE_SERVER", "unix:/nonexistent/vantiko-no-sound");

// Two video tiles as the lesson's column stacks them: a 300 x 225 picture with
// a 30-high name strip under it, the teacher's above the student's.
class TileColumn : public QWidget
{
public:
    TileColumn()
    {
        // Height 510 is two tiles of 225 + 30: picture plus name strip.
        setFixedSize(300, 510);
        setStyleSheet(QStringLiteral("background: rgb(225,225,225);"));
        teacherVideo = addTile(0, QStringLiteral("老师：王老师（在线）"));
        // Top 255 places the second tile right under the first tile's strip, at 225 + 30.
        studentVideo = addTile(255, QStringLiteral("学生：张小明（在线）"));
    }

    QWidget *teacherVideo;
    QWidget *studentVideo;

private:
    QWidget *addTile(int top, const QString &name)
    {
        auto *video = new QWidget(this);
        video->setGeometry(0, top, 300, 225);
        auto *strip = new QLabel(name, this);
        // Plain text keeps the name from being read as rich text.
        strip->setTextFormat(Qt::PlainText);
        strip->setGeometry(0, top + 225, 300, 30);
        strip->setIndent(7);
        strip->setStyleSheet(QStringLiteral("background: rgb(241,241,241); color: rgb(82,186,109); font-size: 13px;"));
        return video;
    }
};

} // namespace

TEST(RtcTiles, TheTeachersPictureAndTheLocalPreviewFillTheirTiles)
{
    DevServiceProcess service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    QtRtcEngineSettings settings;
    settings.mediaUrl = service.mediaUrl();
    QtRtcEngine engine(QStringLiteral("id"), settings);

    struct Binder : AgoraRtcEngineDelegate
    {
        QtRtcEngine *engine = nullptr;
        QWidget *view = nullptr;
        bool remote = false;
        // Sets the flag polled at the second waitUntil, after the remote canvas is bound to the
        // teacher tile.
        void firstRemoteVideoDecodedOfUid(AgoraRtcEngineKit *, quint64 uid, QSize, int) override
        {
            AgoraRtcVideoCanvas canvas;
            canvas.setUid(uid);
            canvas.setView(view);
            engine->setupRemoteVideo(canvas);
            remote = true;
        }
    } binder;
    TileColumn column;
    binder.engine = &engine;
    binder.view = column.teacherVideo;
    engine.setDelegate(&binder);
    column.show();

    // No camera here: a source of moving stripes stands in for it.
    auto camera = std::make_shared<RecordingVideoSource>();
    QTimer ticks;
    int tick = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        QImage frame(640, 480, QImage::Format_RGB32);
        frame.fill(QColor(40, 110, 170));
        QPainter painter(&frame);
        // The 80-wide yellow bar moves 12 px per tick and wraps: tick 55 starts at 660 % 640 = 20.
        painter.fillRect(QRect((tick++ * 12) % 640, 0, 80, 480), QColor(250, 200, 60));
        camera->feed(frame);
    });
    // 66 ms is about 15 frames a second.
    ticks.start(66);

    engine.setVideoSource(camera);
    AgoraRtcVideoCanvas local;
    local.setView(column.studentVideo);
    engine.setupLocalVideo(local);
    engine.startPreview();
    ASSERT_EQ(engine.joinChannelByToken(DevServiceProcess::kMediaKey, DevServiceProcess::kMediaChannel, {},
                                        DevServiceProcess::kStudentUid, nullptr), 0);
    // The student must be in the channel before the teacher joins.
    ASSERT_TRUE(waitUntil([&] { return engine.isJoined(); }));
    ASSERT_EQ(service.get(QStringLiteral("__control/teacher/join?course=") + DevServiceProcess::kLessonNow).status, 200);
    ASSERT_TRUE(waitUntil([&] { return binder.remote; }));
    // Lets a few frames render before the grab.
    QTest::qWait(500);

    const QImage shot = column.grab().toImage();
    shot.save(QStringLiteral(VANTIKO_BINARY_DIR "/rtc-tiles.png"));
    // Both pictures reach every edge of their 300 x 225 area: no bars, no tile grey.
    for (int top : {0, 255}) {
        // Pixel 299 and 224 are the last column and row of each picture.
        for (QPoint at : {QPoint(0, top), QPoint(299, top), QPoint(0, top + 224), QPoint(299, top + 224)}) {
            const QColor colour = shot.pixelColor(at);
            // Grey above 30 rules out black letterbox bars.
            EXPECT_GT(qGray(colour.rgb()), 30) << at.x() << "," << at.y();
            EXPECT_NE(colour, QColor(225, 225, 225)) << at.x() << "," << at.y();
        }
    }
    // Leaves the channel, then stops the preview, then detaches the camera.
    engine.leaveChannel(nullptr);
    engine.stopPreview();
    engine.setVideoSource(nullptr);
}
