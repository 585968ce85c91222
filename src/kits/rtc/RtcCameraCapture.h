#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

// The default camera, opened when no video source of the program's own is
// set. Frames reach the sink as images from Qt Multimedia's thread.
class RtcCameraCapture : public QObject
{
    Q_OBJECT

public:
    using FrameSink = std::function<void(const QImage &frame, qint64 timestamp)>;

    explicit RtcCameraCapture(FrameSink sink, QObject *parent = nullptr);
    ~RtcCameraCapture() override;

    static bool hasCamera();
    // Opens the default camera; false (and nothing opened) when there is none.
    bool start();
    void stop();
    bool isRunning() const { return m_camera != nullptr; }

private:
    FrameSink m_sink;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_videoSink;
    std::unique_ptr<QCamera> m_camera;
};
