#pragma once

#include "kits/rtc/AgoraRtcDeviceInfo.h"
#include "kits/rtc/AgoraRtcEngineDelegate.h"
#include "kits/rtc/AgoraRtcVideoCanvas.h"
#include "kits/rtc/AgoraVideoSourceProtocol.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Failure statuses; an operation answers 0 or one of these, negated.
enum AgoraErrorCode {
    AgoraErrorCodeNoError = 0,
    AgoraErrorCodeFailed = 1,
    AgoraErrorCodeInvalidArgument = 2, // bad JSON, a bad type or value
    AgoraErrorCodeNotReady = 3,
    AgoraErrorCodeNotSupported = 4,
    AgoraErrorCodeRefused = 5,         // a second join, a second echo test
    AgoraErrorCodeNoDevice = 6,        // no camera, microphone or speaker
};

enum AgoraChannelProfile {
    AgoraChannelProfileCommunication = 0,
    AgoraChannelProfileLiveBroadcasting = 1,
};

enum AgoraClientRole {
    AgoraClientRoleBroadcaster = 1,
    AgoraClientRoleAudience = 2,
};

enum AgoraVideoMirrorMode {
    AgoraVideoMirrorModeAuto = 0,
    AgoraVideoMirrorModeEnabled = 1,
    AgoraVideoMirrorModeDisabled = 2,
};

// The one media engine of the process: the lesson's audio and video in a
// channel, and the device test's local checks. All operations are called on
// the main thread and answer at once with 0 or a negative AgoraErrorCode;
// results that take time come through the delegate's callbacks, which are
// queued to the main thread and go to whichever delegate is current when they
// run.
class AgoraRtcEngineKit : public QObject
{
    Q_OBJECT

public:
    // The engine of the process, made by the first call and never destroyed;
    // every call makes the passed delegate the one that gets the callbacks.
    static AgoraRtcEngineKit *sharedEngineWithAppId(const QString &appId,
                                                    AgoraRtcEngineDelegate *delegate);
    // Test seam: the engine that sharedEngineWithAppId answers from now on
    // (not owned). nullptr: the next call makes a new engine of the process.
    static void setSharedEngineForTesting(AgoraRtcEngineKit *engine);
    // Called by a delegate as it is destroyed, so that nothing reaches it.
    static void forgetDelegate(AgoraRtcEngineDelegate *delegate);

    ~AgoraRtcEngineKit() override;

    AgoraRtcEngineDelegate *delegate() const { return m_delegate; }
    void setDelegate(AgoraRtcEngineDelegate *delegate) { m_delegate = delegate; }

    // A JSON object text of engine parameters.
    virtual int setParameters(const QString &options) = 0;
    virtual int setChannelProfile(int profile) = 0;
    virtual int setVideoProfile(int profile, bool swapWidthAndHeight) = 0;
    virtual int setClientRole(int role) = 0;
    // The camera source used instead of the default camera; nullptr removes it.
    virtual int setVideoSource(std::shared_ptr<AgoraVideoSourceProtocol> videoSource) = 0;
    virtual int setLocalVideoMirrorMode(int mode) = 0;
    virtual int enableVideo() = 0;
    virtual int enableLocalVideo(bool enabled) = 0;
    virtual int setupLocalVideo(const AgoraRtcVideoCanvas &local) = 0;
    virtual int setupRemoteVideo(const AgoraRtcVideoCanvas &remote) = 0;
    virtual int startPreview() = 0;
    virtual int stopPreview() = 0;

    using JoinSuccessBlock = std::function<void(const QString &channel, quint64 uid, int elapsed)>;
    virtual int joinChannelByToken(const QString &token, const QString &channelId,
                                   const QString &info, quint64 uid,
                                   JoinSuccessBlock joinSuccess) = 0;
    virtual int leaveChannel(std::function<void()> leaveChannelBlock) = 0;
    virtual int muteLocalVideoStream(bool mute) = 0;
    virtual int muteLocalAudioStream(bool mute) = 0;
    virtual int muteRemoteVideoStream(quint64 uid, bool mute) = 0;
    virtual int muteRemoteAudioStream(quint64 uid, bool mute) = 0;

    // The devices of a type (AgoraMediaDeviceType): empty when there are
    // none; nothing for a type the engine does not list.
    virtual std::optional<QList<AgoraRtcDeviceInfo>> enumerateDevices(int type) = 0;
    // The speaker volume 0-255 (type 1), or a negative status.
    virtual int getDeviceVolume(int type) = 0;
    virtual int setDeviceVolume(int type, int volume) = 0;
    // Microphone levels every interval ms, averaged over smooth reports;
    // interval <= 0 stops them.
    virtual int enableAudioVolumeIndication(int interval, int smooth) = 0;
    // Plays back what the microphone records, about 2 seconds later.
    virtual int startEchoTest(JoinSuccessBlock successBlock) = 0;
    virtual int stopEchoTest() = 0;
    // Shows the local camera in the view.
    virtual int startCaptureDeviceTest(QWidget *view) = 0;
    virtual int stopCaptureDeviceTest() = 0;
    // Probes the link to the media service: lastmileQuality within 3 seconds,
    // then every 2 seconds until disabled.
    virtual int enableLastmileTest() = 0;
    virtual int disableLastmileTest() = 0;

protected:
    explicit AgoraRtcEngineKit(QObject *parent = nullptr);

    // Queues a callback to the main thread; when it runs it goes to the
    // delegate current then, if there is one.
    void deliver(std::function<void(AgoraRtcEngineDelegate &delegate)> callback);

private:
    AgoraRtcEngineDelegate *m_delegate = nullptr;
};
