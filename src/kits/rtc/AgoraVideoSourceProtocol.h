#pragma once

#include "kits/rtc/AgoraVideoFrameConsumer.h"

#include <memory>

// Buffer types a video source may deliver.
enum AgoraVideoBufferType {
    AgoraVideoBufferTypePixelBuffer = 1,
    AgoraVideoBufferTypeRawData = 2,
};

// A camera source of the program's own that the engine drives instead of
// opening the camera itself. The engine calls every member on the main
// thread: bufferType, shouldInitialize and setConsumer when the source is set;
// shouldStart when frames are first needed (preview or channel), shouldStop
// when nothing needs them any more; shouldStop (if started) then shouldDispose
// once when the source is replaced or removed. The source feeds its consumer
// from whatever thread it captures on.
class AgoraVideoSourceProtocol
{
public:
    virtual ~AgoraVideoSourceProtocol() = default;

    virtual std::shared_ptr<AgoraVideoFrameConsumer> consumer() const = 0;
    virtual void setConsumer(std::shared_ptr<AgoraVideoFrameConsumer> consumer) = 0;
    // false: the engine does not use the source.
    virtual bool shouldInitialize() = 0;
    virtual void shouldStart() = 0;
    virtual void shouldStop() = 0;
    virtual void shouldDispose() = 0;
    virtual int bufferType() = 0;
};
