#include "FakeRtcEngine.h"
#include "RecordingVideoSource.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class LastmileDelegate : public AgoraRtcEngineDelegate
{
public:
    void lastmileQuality(AgoraRtcEngineKit *, int quality) override { qualities << quality; }
    QList<int> qualities;
};

} // namespace

TEST(RtcKitAccessor, OneEngineWhoseCallbacksGoToTheLastAskerWhileItLives)
{
    FakeRtcEngine fake;
    LastmileDelegate first;
    auto second = std::make_unique<LastmileDelegate>();

    AgoraRtcEngineKit *engine = AgoraRtcEngineKit::sharedEngineWithAppId(QStringLiteral("id"), &first);
    EXPECT_EQ(engine, &fake);
    EXPECT_EQ(AgoraRtcEngineKit::sharedEngineWithAppId(QStringLiteral("id"), second.get()), engine);

    // A callback is queued, never delivered inside the call that caused it.
    fake.fireLastmileQuality(2);
    EXPECT_TRUE(second->qualities.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !second->qualities.isEmpty(); }));
    EXPECT_EQ(second->qualities, QList<int>{2});
    EXPECT_TRUE(first.qualities.isEmpty());

    // Queued while the second delegate is current, delivered after it is gone:
    // nobody gets it, and nothing touches the freed delegate.
    fake.fireLastmileQuality(3);
    second.reset();
    EXPECT_EQ(fake.delegate(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.qualities.isEmpty());

    // The current delegate is looked up when the callback runs.
    fake.fireLastmileQuality(4);
    AgoraRtcEngineKit::sharedEngineWithAppId(QStringLiteral("id"), &first);
    ASSERT_TRUE(waitUntil([&] { return !first.qualities.isEmpty(); }));
    EXPECT_EQ(first.qualities, QList<int>{4});
}

TEST(RtcKitAccessor, FakeLogsCallsWithArgumentsAndStatuses)
{
    FakeRtcEngine fake;
    EXPECT_EQ(fake.setParameters(QStringLiteral("{\"rtc.log_filter\":32783}")), 0);
    EXPECT_EQ(fake.setParameters(QStringLiteral("not json")), -AgoraErrorCodeInvalidArgument);
    EXPECT_EQ(fake.joinChannelByToken("key", "room", {}, 7, nullptr), 0);
    EXPECT_EQ(fake.joinChannelByToken("key", "room", {}, 7, nullptr), -AgoraErrorCodeRefused);
    EXPECT_EQ(fake.callNames(), (QStringList{"setParameters", "setParameters",
                                             "joinChannelByToken", "joinChannelByToken"}));
    EXPECT_EQ(fake.lastArguments("joinChannelByToken"),
              (QVariantList{"key", "room", QString(), quint64(7), false}));

    EXPECT_EQ(fake.enumerateDevices(AgoraMediaDeviceTypeVideoCapture)->size(), 0);
    EXPECT_FALSE(fake.enumerateDevices(AgoraMediaDeviceTypeVideoRender).has_value());
    fake.setDeviceNames(AgoraMediaDeviceTypeAudioPlayout, {"Speakers"});
    EXPECT_EQ(fake.enumerateDevices(AgoraMediaDeviceTypeAudioPlayout)->first().deviceName, "Speakers");
    fake.setDevices(AgoraMediaDeviceTypeAudioRecording, std::nullopt);
    EXPECT_FALSE(fake.enumerateDevices(AgoraMediaDeviceTypeAudioRecording).has_value());

    EXPECT_EQ(fake.setDeviceVolume(AgoraMediaDeviceTypeAudioPlayout, 16), 0);
    EXPECT_EQ(fake.getDeviceVolume(AgoraMediaDeviceTypeAudioPlayout), 16);
    EXPECT_EQ(fake.setDeviceVolume(AgoraMediaDeviceTypeAudioPlayout, 256), -AgoraErrorCodeInvalidArgument);
}

TEST(RtcVideoSourceDriver, DrivesTheSourceThroughItsLife)
{
    FakeRtcEngine fake;
    auto first = std::make_shared<RecordingVideoSource>();
    auto second = std::make_shared<RecordingVideoSource>();
    const QStringList set{"bufferType", "shouldInitialize", "setConsumer"};

    fake.setVideoSource(first);
    EXPECT_EQ(first->calls(), set);
    first->clearCalls();

    // The preview starts twice and the channel is joined: one start.
    fake.startPreview();
    fake.startPreview();
    fake.joinChannelByToken("key", "room", {}, 7, nullptr);
    EXPECT_EQ(first->calls(), QStringList{"shouldStart"});
    first->feed(QImage(320, 240, QImage::Format_RGB32));
    EXPECT_EQ(fake.consumedFrameCount(), 1);

    // Frames are needed while either the preview or the channel is on.
    fake.stopPreview();
    EXPECT_EQ(first->calls(), QStringList{"shouldStart"});
    fake.leaveChannel(nullptr);
    EXPECT_EQ(first->calls(), (QStringList{"shouldStart", "shouldStop"}));
    fake.startPreview();
    first->clearCalls();

    // Replaced: the old one stops and is disposed once, and its late frames go nowhere.
    fake.setVideoSource(second);
    EXPECT_EQ(first->calls(), (QStringList{"shouldStop", "shouldDispose"}));
    EXPECT_EQ(second->calls(), set + QStringList{"shouldStart"});
    first->feed(QImage(320, 240, QImage::Format_RGB32));
    EXPECT_EQ(fake.consumedFrameCount(), 1);
    second->clearCalls();

    // Removed while stopped: disposed without a stop.
    fake.stopPreview();
    fake.setVideoSource(nullptr);
    EXPECT_EQ(second->calls(), (QStringList{"shouldStop", "shouldDispose"}));
    EXPECT_EQ(fake.videoSource(), nullptr);

    // A source that declines to initialise is never used.
    auto declining = std::make_shared<RecordingVideoSource>();
    declining->m_initializes = false;
    fake.setVideoSource(declining);
    fake.startPreview();
    EXPECT_EQ(declining->calls(), (QStringList{"bufferType", "shouldInitialize"}));
}
