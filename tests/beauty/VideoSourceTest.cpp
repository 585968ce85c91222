// The camera source of a lesson: frames through the filter to the engine's
// consumer, the beauty toggle, and the camera's one-frame mailbox.
#include "BeautyFakes.h"

#include "classroom/beauty/FUCamera.h"
#include "classroom/beauty/FUCameraDelegate.h"
#include "classroom/beauty/FUManager.h"
#include "classroom/beauty/FUQtCameraSource.h"
#include "classroom/beauty/KoBeautySwitchState.h"
#include "classroom/beauty/KoVideoSourceHandler.h"
#include "foundation/NotificationCenter.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QSettings>

#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// A 32x24 picture whose blue is y*10 on every row. The kit's render sets every blue byte to the
// frame number, so a rendered frame differs from it on all but at most one row.
QImage stillPicture()
{
    QImage picture(32, 24, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(200, x * 8, y * 10));
    }
    return picture;
}

// Posts the toggle through the default notification centre under the key FUSwitch. Several tests
// read the handler's state right after posting, with no wait.
void postSwitch(bool on)
{
    NotificationCenter::defaultCenter().post(Notifications::kFaceUnitySwitch, {{"FUSwitch", on}});
}

class VideoSourceTest : public testing::Test
{
protected:
    // The kit is installed into the shared manager in SetUp and removed in TearDown, before the
    // kit itself is destroyed.
    RecordingKit kit;
    // Non-owning: the FUCamera made by stillCamera owns the source.
    StillFrameSource *source = nullptr;
    std::shared_ptr<RecordingConsumer> consumer = std::make_shared<RecordingConsumer>();

    void SetUp() override
    {
        // Removing the saved switch makes each test start with beauty off unless it sets the key
        // itself.
        QSettings().remove(KoBeautySwitchState::kUserDefaultKey);
        FUManager::resetSharedForTesting(&kit);
    }
    void TearDown() override { FUManager::resetSharedForTesting(); }

    std::unique_ptr<FUCamera> stillCamera()
    {
        auto still = std::make_unique<StillFrameSource>();
        source = still.get();
        return std::make_unique<FUCamera>(std::move(still));
    }

    // Builds the handler as the engine would use it: the consumer is attached first, then
    // shouldStart is called.
    std::shared_ptr<KoVideoSourceHandler> makeHandler()
    {
        auto handler = std::make_shared<KoVideoSourceHandler>(stillCamera());
        handler->setConsumer(consumer);
        handler->shouldStart();
        return handler;
    }

    // Hands a frame to the camera and waits until it has gone through.
    void shoot(KoVideoSourceHandler &handler, qint64 timestamp)
    {
        source->deliver(stillPicture(), timestamp);
        // Waiting on the capture queue after each frame keeps the next frame from replacing this
        // one in the camera's one-frame mailbox.
        handler.camera().waitForCaptureQueue();
    }

    // shareManager returns the shared manager that SetUp bound to this fixture's kit.
    FUManager &manager() { return FUManager::shareManager(); }
};

} // namespace

TEST_F(VideoSourceTest, FramesPassUnchangedWhileOffAndNumberedWhileOn)
{
    KoBeautySwitchState state;
    EXPECT_FALSE(state.isOn()); // no setting: off
    auto handler = makeHandler();
    EXPECT_EQ(handler->bufferType(), 1);
    EXPECT_TRUE(handler->shouldInitialize());

    // Frame 1000 goes out while beauty is off, 2000 to 4000 while it is on, and 5000 after it is
    // off again. Only the three middle frames reach the kit, numbered 0, 1 and 2.
    shoot(*handler, 1000);
    handler->faceUnityState(true);
    for (qint64 t : {2000, 3000, 4000})
        shoot(*handler, t);
    handler->faceUnityState(false);
    shoot(*handler, 5000);

    std::vector<int> ids;
    for (const RecordingKit::Render &render : kit.renders())
        ids.push_back(render.frameId);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));

    const auto frames = consumer->frames();
    ASSERT_EQ(frames.size(), 5u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].timestamp, qint64(i + 1) * 1000);
        EXPECT_EQ(frames[i].rotation, 0);
    }
    // Frames sent while off equal the original pixel for pixel. Frame 3000 went through the kit,
    // which wrote its frame number into every blue byte.
    EXPECT_EQ(frames[0].image, stillPicture());
    EXPECT_EQ(frames[4].image, stillPicture());
    EXPECT_NE(frames[2].image, stillPicture());
}

TEST_F(VideoSourceTest, SwitchingOffAndOnDropsThePropAndMakesANewBeautyItem)
{
    auto handler = makeHandler();
    // The switch notification alone, with no call to the manager, creates the beauty item in slot
    // 0.
    postSwitch(true);
    manager().waitForLoads();
    const int firstBeauty = manager().itemAt(0);
    EXPECT_GT(firstBeauty, 0);
    manager().loadItem("EatRabbi", 1); // chosen in the panel
    // Moving face shape off its default of 3 lets the test check later that switching off restored
    // it.
    manager().setFaceShape(0);
    manager().waitForLoads();
    EXPECT_GT(manager().itemAt(1), 0);

    // Switching off takes effect within the post, with no wait. Switching on again must leave slot
    // 1 empty and load a new beauty item.
    postSwitch(false);
    EXPECT_FALSE(handler->isBeautyOn());
    postSwitch(true);
    manager().waitForLoads();
    EXPECT_TRUE(handler->isBeautyOn());
    EXPECT_EQ(manager().itemAt(1), 0);
    // Handles only grow, so a larger one means a new item rather than the old one kept.
    EXPECT_GT(manager().itemAt(0), firstBeauty);
    EXPECT_EQ(manager().faceShape(), 3);
    EXPECT_EQ(kit.alive(), std::set<int>{manager().itemAt(0)});
}

TEST_F(VideoSourceTest, OnThenOffAtOnceLeavesNoItem)
{
    auto handler = makeHandler();
    // makeHandler already queues loads, so this wait settles them before the toggle is posted.
    manager().waitForLoads();
    // On followed at once by off, with no wait between them, must still leave no slot filled and
    // no item alive.
    postSwitch(true);
    postSwitch(false);
    manager().waitForLoads();
    for (int index : {0, 1, 2})
        EXPECT_EQ(manager().itemAt(index), 0);
    EXPECT_TRUE(kit.alive().empty());
}

TEST_F(VideoSourceTest, ASwitchBeforeTheSourceExistsIsKept)
{
    KoBeautySwitchState state;
    postSwitch(true); // the toggle, before the engine made its source
    EXPECT_TRUE(state.isOn());
    // makeVideoSource passes the remembered switch to the new handler. A source made after
    // switching off starts off.
    std::shared_ptr<KoVideoSourceHandler> handler = state.makeVideoSource();
    EXPECT_TRUE(handler->isBeautyOn());

    postSwitch(false);
    EXPECT_FALSE(state.makeVideoSource()->isBeautyOn());
}

TEST_F(VideoSourceTest, TheSettingGivesTheFirstState)
{
    // A non-zero value, stored as an int or as a string, reads as on; 0 reads as off.
    for (auto [value, on] : {std::pair{QVariant(1), true}, {QVariant(0), false}, {QVariant("2"), true}}) {
        QSettings().setValue(KoBeautySwitchState::kUserDefaultKey, value);
        KoBeautySwitchState state;
        EXPECT_EQ(state.isOn(), on) << value.toString().toStdString();
    }
    // Removed again so the setting left by the last case does not carry over.
    QSettings().remove(KoBeautySwitchState::kUserDefaultKey);
}

TEST_F(VideoSourceTest, DisposingRemovesEveryItem)
{
    auto handler = makeHandler();
    manager().waitForLoads();
    EXPECT_FALSE(kit.alive().empty());
    // Stop, then dispose, in the engine's order. No item may stay alive once the call returns, and
    // nothing waits for it.
    handler->shouldStop();
    handler->shouldDispose();
    EXPECT_TRUE(kit.alive().empty());
}

// The fake's start counter shows how often FUCamera really started the source.
TEST(FUCamera, StartsOnceUntilStopped)
{
    auto still = std::make_unique<StillFrameSource>();
    StillFrameSource &source = *still;
    FUCamera camera(std::move(still));
    camera.startCapture();
    camera.startCapture();
    EXPECT_EQ(source.starts, 1);

    // A camera that stopped by itself stays stopped.
    source.running = false;
    camera.startCapture();
    EXPECT_EQ(source.starts, 1);

    camera.stopCapture();
    camera.startCapture();
    EXPECT_EQ(source.starts, 2);
}

TEST(FUCamera, WithoutACameraNothingStartsAndNothingFails)
{
    // Runs only on a machine without a camera, where the Qt source must stay stopped and deliver
    // no frames rather than fail.
    if (!QMediaDevices::defaultVideoInput().isNull())
        GTEST_SKIP() << "this machine has a camera";
    FUQtCameraSource source;
    int frames = 0;
    source.setFrameHandler([&](FUSampleBuffer) { ++frames; });
    FUCamera camera(std::make_unique<FUQtCameraSource>());
    // Both a bare source and a source owned by FUCamera are started. Only the bare one can be
    // checked for running and frames.
    source.start();
    camera.startCapture();
    QTest::qWait(50);
    EXPECT_FALSE(source.isRunning());
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(camera.focusPointSupported());
    camera.stopCapture();
}

// A delegate that holds the first frame until the test lets it go.
class SlowDelegate : public FUCameraDelegate
{
public:
    // Records the frame and wakes waitForFirst, then blocks the camera's worker until release.
    // After release, later frames pass straight through.
    void didOutputVideoSampleBuffer(FUSampleBuffer &frame) override
    {
        std::unique_lock lock(m_mutex);
        m_seen.push_back(frame.timestamp);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    void waitForFirst()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_seen.empty(); });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    std::vector<qint64> seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::vector<qint64> m_seen;
};

TEST(FUCamera, ABusyWorkerGetsTheNewestFrame)
{
    auto still = std::make_unique<StillFrameSource>();
    StillFrameSource &source = *still;
    FUCamera camera(std::move(still));
    SlowDelegate delegate;
    camera.setDelegate(&delegate);
    camera.startCapture();

    // Frame 1 reaches the delegate and holds the worker. Frames 2, 3 and 4 arrive while it is
    // busy, and once it is released only the newest, 4, is left for it.
    source.deliver(stillPicture(), 1);
    delegate.waitForFirst();
    for (qint64 t : {2, 3, 4})
        source.deliver(stillPicture(), t);
    delegate.release();
    camera.waitForCaptureQueue();
    EXPECT_EQ(delegate.seen(), (std::vector<qint64>{1, 4}));
    // The delegate, declared after the camera, is destroyed before it, so it is detached first.
    camera.setDelegate(nullptr);
}
