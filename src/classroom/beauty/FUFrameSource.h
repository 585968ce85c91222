#pragma once

#include "classroom/beauty/FUSampleBuffer.h"

#include <QPointF>

#include <functional>

// Where the camera's pictures come from: the machine's camera, or a still
// picture in tests. Frames are handed over on any thread, already 32-bit
// BGRA at the capture size.
class FUFrameSource
{
public:
    using FrameHandler = std::function<void(FUSampleBuffer frame)>;

    virtual ~FUFrameSource() = default;

    // Set before start; called for every frame until stop.
    virtual void setFrameHandler(FrameHandler handler) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Whether frames are being delivered (false again after a source stopped
    // by itself).
    virtual bool isRunning() const = 0;

    // Focus and exposure on a point of the picture (0..1 from the top left),
    // where the camera can.
    virtual bool focusPointSupported() const { return false; }
    virtual void setFocusPoint(QPointF point) { Q_UNUSED(point); }
    virtual bool exposurePointSupported() const { return false; }
    virtual void setExposurePoint(QPointF point) { Q_UNUSED(point); }
};
