/*
 * Runs the machine's default camera through Qt Multimedia, with every camera call on the main
 * thread; start and stop may come from any thread and are passed there. The video sink's frames
 * reach deliver directly on the sink's thread, where they are scaled to the capture size,
 * converted to 32-bit and handed to the handler under the handler mutex. The running flag gates
 * delivery and is cleared both by stop and when the camera stops by itself.
 */
#include "classroom/beauty/FUQtCameraSource.h"

#include "foundation/Threads.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtDebug>

#include <limits>

namespace {

// The capture size when offered, else the smallest format.
QCameraFormat chooseFormat(const QCameraDevice &device)
{
    QCameraFormat best;
    qint64 bestArea = std::numeric_limits<qint64>::max();
    for (const QCameraFormat &format : device.videoFormats()) {
        const QSize size = format.resolution();
        // An exact match is returned at once.
        if (size == FUQtCameraSource::kCaptureSize)
            return format;
        const qint64 area = qint64(size.width()) * size.height();
        // Otherwise the smallest positive area wins: 640 × 480 (307200) and 352 × 288 (101376)
        // give 352 × 288. Formats of zero area are skipped, and no formats leaves a null format.
        if (area > 0 && area < bestArea) {
            bestArea = area;
            best = format;
        }
    }
    return best;
}

} // namespace

FUQtCameraSource::FUQtCameraSource(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
}

FUQtCameraSource::~FUQtCameraSource()
{
    // The handler is cleared first, so a frame arriving while the camera stops finds none.
    setFrameHandler(nullptr);
    if (m_camera)
        m_camera->stop();
}

void FUQtCameraSource::setFrameHandler(FrameHandler handler)
{
    QMutexLocker lock(&m_handlerMutex);
    m_handler = std::move(handler);
}

void FUQtCameraSource::start()
{
    Threads::runOnMain(this, [this] { startOnMain(); });
}

void FUQtCameraSource::stop()
{
    // Cleared at once on the caller's thread, so deliver drops frames even before the main thread
    // has stopped the camera.
    m_running = false;
    Threads::runOnMain(this, [this] { stopOnMain(); });
}

void FUQtCameraSource::startOnMain()
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return; // no camera: no frames, and nothing to report
    // The camera, session and sink are made on the first start and reused; the device picked then
    // stays.
    if (!m_camera) {
        m_camera = new QCamera(device, this);
        m_session = new QMediaCaptureSession(this);
        m_sink = new QVideoSink(this);
        m_session->setCamera(m_camera);
        m_session->setVideoSink(m_sink);
        const QCameraFormat format = chooseFormat(device);
        // A null format leaves the camera's own choice.
        if (!format.isNull())
            m_camera->setCameraFormat(format);
        // A direct connection: deliver runs on the thread that emits the frame, not the main
        // thread.
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &FUQtCameraSource::deliver, Qt::DirectConnection);
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
            qWarning("camera: %s", qPrintable(text));
        });
        connect(m_camera, &QCamera::activeChanged, this, [this](bool active) {
            // The exchange makes the warning fire only when the camera stopped while still
            // running; after stop() the flag is already false.
            if (!active && m_running.exchange(false))
                qWarning("camera: stopped by itself; it stays off until the capture is started again");
        });
    }
    // Set before starting, so the first frames are not dropped.
    m_running = true;
    m_camera->start();
}

void FUQtCameraSource::stopOnMain()
{
    if (m_camera)
        m_camera->stop();
}

void FUQtCameraSource::deliver(const QVideoFrame &frame)
{
    if (!m_running || !frame.isValid())
        return;
    QImage image = frame.toImage();
    if (image.isNull())
        return;
    if (image.size() != kCaptureSize)
        image = image.scaled(kCaptureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGB32);
    // The frame's start time in microseconds when it has one, else the microseconds since this
    // source was made.
    const qint64 timestamp = frame.startTime() >= 0 ? frame.startTime() : m_clock.nsecsElapsed() / 1000;
    // The handler is called under its mutex, so setFrameHandler waits for a running call to end.
    QMutexLocker lock(&m_handlerMutex);
    if (m_handler)
        m_handler({std::move(image), timestamp});
}

bool FUQtCameraSource::focusPointSupported() const
{
    // Both auto focus and a custom focus point are needed; before the first start there is no
    // camera and this is false.
    return m_camera && m_camera->isFocusModeSupported(QCamera::FocusModeAuto)
           && m_camera->supportedFeatures().testFlag(QCamera::Feature::CustomFocusPoint);
}

void FUQtCameraSource::setFocusPoint(QPointF point)
{
    if (!focusPointSupported())
        return;
    m_camera->setCustomFocusPoint(point);
    m_camera->setFocusMode(QCamera::FocusModeAuto);
}
