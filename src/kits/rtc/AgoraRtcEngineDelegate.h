#pragma once

#include "kits/rtc/AgoraRtcAudioVolumeInfo.h"

#include <QList>
#include <QSize>

class AgoraRtcEngineKit;

// Reasons of didOfflineOfUid.
enum AgoraUserOfflineReason {
    AgoraUserOfflineReasonQuit = 0,    // the user left the channel
    AgoraUserOfflineReasonDropped = 1, // nothing heard from the user for a while
};

// Network quality, as lastmileQuality and networkQuality report it.
enum AgoraNetworkQuality {
    AgoraNetworkQualityUnknown = 0,
    AgoraNetworkQualityExcellent = 1,
    AgoraNetworkQualityGood = 2,
    AgoraNetworkQualityPoor = 3,
    AgoraNetworkQualityBad = 4,
    AgoraNetworkQualityVBad = 5,
    AgoraNetworkQualityDown = 6,
};

// What the engine tells its delegate. Every callback is optional (empty by
// default) and arrives on the main thread. The engine holds its delegate
// weakly: a delegate that is destroyed gets nothing more.
class AgoraRtcEngineDelegate
{
public:
    AgoraRtcEngineDelegate() = default;
    AgoraRtcEngineDelegate(const AgoraRtcEngineDelegate &) = delete;
    AgoraRtcEngineDelegate &operator=(const AgoraRtcEngineDelegate &) = delete;
    virtual ~AgoraRtcEngineDelegate();

    // The first local frame shown since the preview started.
    virtual void firstLocalVideoFrameWithSize(AgoraRtcEngineKit *engine, QSize size, int elapsed);
    // The first frame of a remote user decoded since the channel was joined.
    virtual void firstRemoteVideoDecodedOfUid(AgoraRtcEngineKit *engine, quint64 uid, QSize size,
                                              int elapsed);
    virtual void didOfflineOfUid(AgoraRtcEngineKit *engine, quint64 uid, int reason);
    // Quality of a user's link (uid 0: the local user), every 2 seconds in a channel.
    virtual void networkQuality(AgoraRtcEngineKit *engine, quint64 uid, int txQuality,
                                int rxQuality);
    virtual void didVideoMuted(AgoraRtcEngineKit *engine, bool muted, quint64 uid);
    // Levels while the microphone runs; totalVolume 0-255.
    virtual void reportAudioVolumeIndicationOfSpeakers(AgoraRtcEngineKit *engine,
                                                       const QList<AgoraRtcAudioVolumeInfo> &speakers,
                                                       int totalVolume);
    // Result of the last-mile probe, 0-6.
    virtual void lastmileQuality(AgoraRtcEngineKit *engine, int quality);
};
