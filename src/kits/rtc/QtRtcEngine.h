#pragma once

#include "kits/rtc/AgoraRtcEngineKit.h"
#include "kits/rtc/RtcVideoSourceDriver.h"

#include <QUrl>

// Timings and addresses of the engine, injectable for tests.
struct QtRtcEngineSettings
{
    QUrl mediaUrl;             // the media relay (ws://host:port/media)
    int lastmileFirstResultMs = 3000;
    int lastmileIntervalMs = 2000;
    int lastmilePingSpacingMs = 200;
    int echoDelayMs = 2000;
};

// The engine on Qt Multimedia: devices from QMediaDevices, the default camera
// or the program's own video source, drawing into the canvases' views, the
// device test's local checks, and the lesson's audio and video through the
// media relay.
class QtRtcEngine : public AgoraRtcEngineKit
{
    Q_OBJECT

public:
    QtRtcEngine(const QString &appId, const QtRtcEngineSettings &settings, QObject *parent = nullptr);
    ~QtRtcEngine() override;

    // The relay address compiled into the program.
    static QtRtcEngineSettings defaultSettings();

    int setParameters(const QString &options) override;
    int setChannelProfile(int profile) override;
    int setVideoProfile(int profile, bool swapWidthAndHeight) override;
    int setClientRole(int role) override;
    int setVideoSource(std::shared_ptr<AgoraVideoSourceProtocol> videoSource) override;
    int setLocalVideoMirrorMode(int mode) override;
    int enableVideo() override;
    int enableLocalVideo(bool enabled) override;
    int setupLocalVideo(const AgoraRtcVideoCanvas &local) override;
    int setupRemoteVideo(const AgoraRtcVideoCanvas &remote) override;
    int startPreview() override;
    int stopPreview() override;
    int joinChannelByToken(const QString &token, const QString &channelId, const QString &info,
                           quint64 uid, JoinSuccessBlock joinSuccess) override;
    int leaveChannel(std::function<void()> leaveChannelBlock) override;
    int muteLocalVideoStream(bool mute) override;
    int muteLocalAudioStream(bool mute) override;
    int muteRemoteVideoStream(quint64 uid, bool mute) override;
    int muteRemoteAudioStream(quint64 uid, bool mute) override;
    std::optional<QList<AgoraRtcDeviceInfo>> enumerateDevices(int type) override;
    int getDeviceVolume(int type) override;
    int setDeviceVolume(int type, int volume) override;
    int enableAudioVolumeIndication(int interval, int smooth) override;
    int startEchoTest(JoinSuccessBlock successBlock) override;
    int stopEchoTest() override;
    int startCaptureDeviceTest(QWidget *view) override;
    int stopCaptureDeviceTest() override;
    int enableLastmileTest() override;
    int disableLastmileTest() override;

private:
    QString m_appId;
    QtRtcEngineSettings m_settings;
};
