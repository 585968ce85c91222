#pragma once

#include <QtGlobal>

// One speaker's level in a volume report: uid 0 is the local microphone;
// volume 0-255.
struct AgoraRtcAudioVolumeInfo
{
    quint64 uid = 0;
    int volume = 0;

    bool operator==(const AgoraRtcAudioVolumeInfo &) const = default;
};
