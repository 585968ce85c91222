/*
 * Opens the default camera through a Qt capture session whose video sink hands each frame to the
 * sink given at construction, as an RGB32 image with its start time; stop closes it again and also
 * runs on destruction.
 */
#include "kits/rtc/RtcCameraCapture.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

RtcCameraCapture::RtcCameraCapture(FrameSink sink, QObject *parent)
    : QObject(parent)
    , m_sink(std::move(sink))
{
}

RtcCameraCapture::~RtcCameraCapture()
{
    stop();
}

bool RtcCameraCapture::hasCamera()
{
    return !QMediaDevices::defaultVideoInput().isNull();
}

bool RtcCameraCapture::start()
{
    // Already open: nothing is reopened and the call still succeeds.
    if (m_camera)
        return true;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return false;
    m_session = std::make_unique<QMediaCaptureSession>();
    m_videoSink = std::make_unique<QVideoSink>();
    m_camera = std::make_unique<QCamera>(device);
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_videoSink.get());
    // With a direct connection the lambda runs on the thread that delivers the frame, not on this
    // object's, so the sink has to work from that thread.
    connect(m_videoSink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        const QImage image = frame.toImage();
        if (!image.isNull())
            m_sink(image.convertToFormat(QImage::Format_RGB32), frame.startTime());
    }, Qt::DirectConnection);
    m_camera->start();
    return true;
}

void RtcCameraCapture::stop()
{
    if (!m_camera)
        return;
    m_camera->stop();
    // The session goes first, so it never refers to a camera or sink that has already been
    // destroyed.
    m_session.reset();
    m_camera.reset();
    m_videoSink.reset();
}
