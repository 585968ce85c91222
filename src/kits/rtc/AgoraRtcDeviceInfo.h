#pragma once

#include <QString>

// Device types of enumerateDevices.
enum AgoraMediaDeviceType {
    AgoraMediaDeviceTypeAudioRecording = 0, // microphones
    AgoraMediaDeviceTypeAudioPlayout = 1,   // speakers
    AgoraMediaDeviceTypeVideoRender = 2,
    AgoraMediaDeviceTypeVideoCapture = 3,   // cameras
};

// One audio or video device as the engine lists it.
struct AgoraRtcDeviceInfo
{
    int type = AgoraMediaDeviceTypeAudioRecording;
    QString deviceId;
    QString deviceName;

    bool operator==(const AgoraRtcDeviceInfo &) const = default;
};
