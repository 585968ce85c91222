#pragma once

#include "classroom/beauty/FUFrameSource.h"
#include "classroom/beauty/FUSampleBuffer.h"
#include "foundation/Threads.h"

#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

class FUCameraDelegate;

// The camera capture of the beauty filter. Frames from the frame source go
// through a one-frame mailbox to a serial capture queue, where the delegate
// gets them one at a time: while the delegate is busy with a frame, newer
// frames replace the waiting one, so a slow filter lowers the frame rate
// instead of building a queue. Frames are neither rotated nor mirrored.
class FUCamera
{
public:
    // The machine's default camera at 320 × 240.
    static std::unique_ptr<FUCamera> cameraWithSessionPreset(const QString &sessionPreset);
    // A camera on another frame source (a still picture in tests).
    explicit FUCamera(std::unique_ptr<FUFrameSource> source, const QString &sessionPreset = kSessionPreset320x240);
    ~FUCamera();

    static inline const QString kSessionPreset320x240 = QStringLiteral("320x240");
    // 'BGRA': the only capture format.
    static constexpr quint32 kCaptureFormatBGRA = 1111970369;

    QString sessionPreset() const { return m_sessionPreset; }
    quint32 captureFormat() const { return kCaptureFormatBGRA; }
    int cameraPosition() const { return 2; }
    bool isFrontCamera() const { return false; }

    // Not retained; cleared by its owner before it goes away.
    void setDelegate(FUCameraDelegate *delegate);

    // Starts the source unless it is running or a start is still in force (a
    // camera that stopped by itself stays stopped until stopCapture).
    void startCapture();
    void stopCapture();
    bool hasStarted() const;

    // Focus and exposure on a point of the picture (0..1 from the top left),
    // where the camera can; otherwise nothing happens.
    bool focusPointSupported() const { return m_source->focusPointSupported(); }
    void setFocusPoint(QPointF point) { m_source->setFocusPoint(point); }
    bool exposurePointSupported() const { return m_source->exposurePointSupported(); }
    void setExposurePoint(QPointF point) { m_source->setExposurePoint(point); }

    // Waits until the capture queue has handed on every frame it holds.
    void waitForCaptureQueue();

private:
    void post(FUSampleBuffer frame);
    void drain();

    const QString m_sessionPreset;
    std::unique_ptr<FUFrameSource> m_source;

    mutable QMutex m_mutex;
    bool m_hasStarted = false;
    FUCameraDelegate *m_delegate = nullptr;
    std::optional<FUSampleBuffer> m_mailbox;
    bool m_draining = false;

    SerialQueue m_captureQueue;
};
