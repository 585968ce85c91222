#pragma once

#include "kits/rtc/AgoraVideoFrameConsumer.h"

// The video source's consumer until the engine hands over its own: takes
// frames and drops them.
class KoAgoraVideoFrameConsumer : public AgoraVideoFrameConsumer
{
public:
    void consumePixelBuffer(const QImage &, qint64, int) override {}
};
