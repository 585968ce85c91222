#pragma once

#include "classroom/beauty/FUFrameSource.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QSize>

#include <atomic>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// The machine's default camera through Qt Multimedia, at the capture size
// when the camera offers it, else at its smallest size scaled to the capture
// size. No camera: nothing starts and no frame comes, without an error. A
// camera that stops by itself (unplugged, taken by another program) stays
// stopped; the error is logged. Start and stop may be called from any thread;
// the camera itself lives on the main thread.
class FUQtCameraSource : public QObject, public FUFrameSource
{
    Q_OBJECT

public:
    static constexpr QSize kCaptureSize{320, 240};

    explicit FUQtCameraSource(QObject *parent = nullptr);
    ~FUQtCameraSource() override;

    void setFrameHandler(FrameHandler handler) override;
    void start() override;
    void stop() override;
    bool isRunning() const override { return m_running.load(); }
    // Focus on a point where the camera supports it (main thread); Qt offers
    // no exposure point, so exposure stays automatic.
    bool focusPointSupported() const override;
    void setFocusPoint(QPointF point) override;

private:
    void startOnMain();
    void stopOnMain();
    void deliver(const QVideoFrame &frame);

    QCamera *m_camera = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    QVideoSink *m_sink = nullptr;
    std::atomic<bool> m_running{false};
    QElapsedTimer m_clock;
    mutable QMutex m_handlerMutex;
    FrameHandler m_handler;
};
