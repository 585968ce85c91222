#pragma once

#include "classroom/beauty/FUCameraDelegate.h"
#include "kits/rtc/AgoraVideoSourceProtocol.h"

#include <QMutex>
#include <QObject>
#include <QVariantMap>

#include <atomic>
#include <memory>

#include "classroom/beauty/FUCamera.h"

// The engine's camera source in a lesson: captures the camera and, while the
// beauty filter is on, has the beauty-filter manager draw its items into each
// frame before the frame goes to the engine's consumer with its own time and
// no rotation. Follows the beauty toggle through the notification
// "FaceUnitySwitchNotify".
class KoVideoSourceHandler : public QObject, public FUCameraDelegate, public AgoraVideoSourceProtocol
{
    Q_OBJECT

public:
    // The machine's camera, or the given one (tests give a still picture).
    explicit KoVideoSourceHandler(std::unique_ptr<FUCamera> camera = nullptr);
    ~KoVideoSourceHandler() override;

    FUCamera &camera() const { return *m_camera; }
    bool isBeautyOn() const { return m_isBeautyOn.load(); }

    // Switches the filter for the frames from now on.
    void faceUnityState(bool on);
    // The toggle's notification: {"FUSwitch": on}. On loads the beauty item
    // again with no prop; off removes every item and restores the defaults.
    void faceUnitySwitch(const QVariantMap &userInfo);

    // The engine's side.
    std::shared_ptr<AgoraVideoFrameConsumer> consumer() const override;
    void setConsumer(std::shared_ptr<AgoraVideoFrameConsumer> consumer) override;
    bool shouldInitialize() override { return true; }
    void shouldStart() override;
    void shouldStop() override;
    void shouldDispose() override;
    int bufferType() override { return AgoraVideoBufferTypePixelBuffer; }

    // The camera's side (capture thread).
    void didOutputVideoSampleBuffer(FUSampleBuffer &sampleBuffer) override;

private:
    void setUpFaceUnity();

    std::unique_ptr<FUCamera> m_camera;
    std::atomic<bool> m_isBeautyOn{false};
    mutable QMutex m_consumerMutex;
    std::shared_ptr<AgoraVideoFrameConsumer> m_consumer;
};
