#pragma once

#include <QImage>

// Rotations a frame may carry.
enum AgoraVideoRotation {
    AgoraVideoRotationNone = 0,
    AgoraVideoRotation90 = 1,
    AgoraVideoRotation180 = 2,
    AgoraVideoRotation270 = 3,
};

// The engine's sink for the frames of a video source. consumePixelBuffer may be
// called from any thread (a camera's capture thread in particular).
class AgoraVideoFrameConsumer
{
public:
    virtual ~AgoraVideoFrameConsumer() = default;

    // pixelBuffer: the frame (32-bit BGRA, QImage::Format_ARGB32 or
    // Format_RGB32; other formats are converted); timestamp: its presentation
    // time in microseconds; rotation: an AgoraVideoRotation.
    virtual void consumePixelBuffer(const QImage &pixelBuffer, qint64 timestamp, int rotation) = 0;
};
