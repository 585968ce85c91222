#pragma once

#include <QImage>

// One camera frame on its way to the engine: 32-bit BGRA pixels (in memory
// B, G, R, A; QImage::Format_RGB32) and its presentation time in
// microseconds.
struct FUSampleBuffer
{
    QImage image;
    qint64 timestamp = 0;
};
