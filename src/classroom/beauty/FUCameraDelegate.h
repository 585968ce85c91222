#pragma once

#include "classroom/beauty/FUSampleBuffer.h"

// Receives the camera's frames on its capture thread, one at a time. The
// frame may be changed in place before it is passed on.
class FUCameraDelegate
{
public:
    virtual ~FUCameraDelegate() = default;
    virtual void didOutputVideoSampleBuffer(FUSampleBuffer &sampleBuffer) { Q_UNUSED(sampleBuffer); }
};
