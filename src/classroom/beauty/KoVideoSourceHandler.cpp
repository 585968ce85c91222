/*
 * Connects a camera to the engine's frame consumer with the beauty filter in between: construction
 * attaches itself as the camera's delegate and loads the manager's items, the engine starts and
 * stops capture and disposes the items, and each frame is drawn on in place while the filter is
 * on, then handed to the current consumer. The toggle notification flips the filter and loads or
 * destroys the items.
 */
#include "classroom/beauty/KoVideoSourceHandler.h"

#include "classroom/beauty/FUCamera.h"
#include "classroom/beauty/FUManager.h"
#include "classroom/beauty/KoAgoraVideoFrameConsumer.h"
#include "foundation/NotificationCenter.h"

#include <QMutexLocker>

KoVideoSourceHandler::KoVideoSourceHandler(std::unique_ptr<FUCamera> camera)
    : m_camera(std::move(camera))
    , m_consumer(std::make_shared<KoAgoraVideoFrameConsumer>())
{
    setUpFaceUnity();
    NotificationCenter::defaultCenter().addObserver(
        this, Notifications::kFaceUnitySwitch, [this](const QVariantMap &userInfo) { faceUnitySwitch(userInfo); });
}

KoVideoSourceHandler::~KoVideoSourceHandler()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // The camera goes first: it hands no frame to this handler once it is gone.
    m_camera.reset();
}

void KoVideoSourceHandler::setUpFaceUnity()
{
    // Without a given camera, a 320×240 capture is created.
    if (!m_camera)
        m_camera = FUCamera::cameraWithSessionPreset(FUCamera::kSessionPreset320x240);
    m_camera->setDelegate(this);
    FUManager::shareManager().loadItems();
}

void KoVideoSourceHandler::faceUnityState(bool on)
{
    m_isBeautyOn = on;
}

void KoVideoSourceHandler::faceUnitySwitch(const QVariantMap &userInfo)
{
    const bool on = userInfo.value(QStringLiteral("FUSwitch")).toInt() != 0;
    faceUnityState(on);
    if (on)
        FUManager::shareManager().loadItems();
    else
        FUManager::shareManager().destoryItems();
}

std::shared_ptr<AgoraVideoFrameConsumer> KoVideoSourceHandler::consumer() const
{
    // The mutex keeps the engine's swap and the capture thread's read apart; the read returns a
    // copy of the pointer, so a consumer replaced mid-frame lives until that frame is handed over.
    QMutexLocker lock(&m_consumerMutex);
    return m_consumer;
}

void KoVideoSourceHandler::setConsumer(std::shared_ptr<AgoraVideoFrameConsumer> consumer)
{
    QMutexLocker lock(&m_consumerMutex);
    m_consumer = std::move(consumer);
}

void KoVideoSourceHandler::shouldStart()
{
    m_camera->startCapture();
}

void KoVideoSourceHandler::shouldStop()
{
    m_camera->stopCapture();
}

void KoVideoSourceHandler::shouldDispose()
{
    FUManager::shareManager().destoryItems();
}

void KoVideoSourceHandler::didOutputVideoSampleBuffer(FUSampleBuffer &sampleBuffer)
{
    QImage &image = sampleBuffer.image;
    if (m_isBeautyOn && !image.isNull()) {
        // The manager is handed 4 bytes per pixel in B, G, R, A order, so other formats are
        // converted first; the frame itself is changed in place.
        if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
            image = image.convertToFormat(QImage::Format_RGB32);
        FUManager::shareManager().renderItemsToPixelBuffer(image.bits(), image.width(), image.height(),
                                                            int(image.bytesPerLine()));
    }
    if (const std::shared_ptr<AgoraVideoFrameConsumer> sink = consumer())
        sink->consumePixelBuffer(image, sampleBuffer.timestamp, AgoraVideoRotationNone);
}
