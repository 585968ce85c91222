/*
 * Gives each delegate callback an empty default body, so a subclass overrides only what it needs,
 * and on destruction clears the delegate from every live engine, so that queued callbacks, which
 * check the engine's delegate as they run, find none.
 */
#include "kits/rtc/AgoraRtcEngineDelegate.h"

#include "kits/rtc/AgoraRtcEngineKit.h"

AgoraRtcEngineDelegate::~AgoraRtcEngineDelegate()
{
    AgoraRtcEngineKit::forgetDelegate(this);
}

void AgoraRtcEngineDelegate::firstLocalVideoFrameWithSize(AgoraRtcEngineKit *, QSize, int) {}
void AgoraRtcEngineDelegate::firstRemoteVideoDecodedOfUid(AgoraRtcEngineKit *, quint64, QSize, int) {}
void AgoraRtcEngineDelegate::didOfflineOfUid(AgoraRtcEngineKit *, quint64, int) {}
void AgoraRtcEngineDelegate::networkQuality(AgoraRtcEngineKit *, quint64, int, int) {}
void AgoraRtcEngineDelegate::didVideoMuted(AgoraRtcEngineKit *, bool, quint64) {}
void AgoraRtcEngineDelegate::reportAudioVolumeIndicationOfSpeakers(
    AgoraRtcEngineKit *, const QList<AgoraRtcAudioVolumeInfo> &, int)
{
}
void AgoraRtcEngineDelegate::lastmileQuality(AgoraRtcEngineKit *, int) {}
