#pragma once

#include "kits/rtc/AgoraRtcEngineKit.h"
#include "kits/rtc/RtcLevelMeter.h"
#include "kits/rtc/RtcPlayedSound.h"
#include "kits/rtc/RtcVideoSourceDriver.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

class QAudioSink;
class RtcAudioSender;
class RtcCameraCapture;
class RtcLastmileProbe;
class RtcMediaChannel;
class RtcMicrophone;
class RtcPcmQueue;
class RtcPlayoutMixer;
class RtcVideoEncoder;
class RtcVideoView;

// Timings and addresses of the engine, injectable for tests.
struct QtRtcEngineSettings
{
    QUrl mediaUrl; // the media relay (ws://host:port/media)
    int lastmileResultWithinMs = 3000;
    int lastmileIntervalMs = 2000;
    int lastmilePingSpacingMs = 200;
    int echoDelayMs = 2000;
    QList<int> rejoinDelaysMs{250, 500, 1000, 2000, 4000};
    int mediaPingIntervalMs = 1000;
    int mediaSilenceMs = 4000; // nothing heard from the relay this long: link down
    // Echo cancellation, noise suppression and gain control of the
    // microphone in a lesson.
    bool audioProcessing = true;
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

    // What the engine is doing, for tests and diagnostics.
    bool isCameraOpen() const;
    bool isMicrophoneOpen() const;
    bool isEchoTesting() const { return m_echoSink != nullptr; }
    bool isVideoSourceStarted() const { return m_sourceDriver.isStarted(); }
    bool isJoined() const;
    // How long the lesson's output had nothing to play, and how much of a
    // member's sound was decoded (ms).
    qint64 playoutDryMs() const;
    qint64 decodedSoundMs(quint64 uid) const;
    // What was last recorded (setVideoProfile and the like are only recorded).
    QVariantMap recordedSettings() const { return m_recorded; }

private:
    // Any thread: a local frame from the camera or the video source.
    void takeLocalFrame(const QImage &frame, qint64 timestamp);
    void showLocalFrame(const QImage &frame);
    void showRemoteFrame(quint64 uid, const QImage &frame);
    void playRemoteSound(quint64 uid, quint8 kind, const QByteArray &payload);
    void stopRemoteSound(quint64 uid);
    void takeMicrophoneSamples(const QByteArray &pcm);
    void reportLevel();
    void remoteGone(quint64 uid, int reason);
    // Opens or closes the camera (or starts and stops the video source) and
    // the microphone after a change of what needs them.
    int updateCapture();
    void updateMicrophone();
    void updateSending();
    static RtcVideoView *bind(QPointer<RtcVideoView> &slot, const AgoraRtcVideoCanvas &canvas);

    QString m_appId;
    QtRtcEngineSettings m_settings;
    QVariantMap m_recorded;
    RtcVideoSourceDriver m_sourceDriver;
    std::unique_ptr<RtcCameraCapture> m_camera;
    RtcVideoEncoder *m_encoder;
    RtcMicrophone *m_microphone;

    bool m_localVideoEnabled = true;
    bool m_previewing = false;
    bool m_captureTesting = false;
    bool m_localVideoMuted = false;
    bool m_localAudioMuted = false;
    bool m_firstLocalFramePending = false;
    QElapsedTimer m_previewClock;
    QPointer<RtcVideoView> m_localView;
    QPointer<RtcVideoView> m_captureTestView;
    QHash<quint64, QPointer<RtcVideoView>> m_remoteViews;
    QHash<quint64, QImage> m_lastRemoteFrames;
    QSet<quint64> m_remoteVideoMuted;
    QSet<quint64> m_remoteAudioMuted;

    std::unique_ptr<RtcMediaChannel> m_channel;
    QElapsedTimer m_joinClock;
    QSet<quint64> m_remoteDecoded;
    // What the output played, handed to the echo canceller in step with
    // the microphone (written on the playout thread).
    RtcPlayedSound m_played;
    // The remote members' sound, decoded and mixed on a thread of its own.
    std::unique_ptr<RtcPlayoutMixer> m_playout;
    std::unique_ptr<RtcAudioSender> m_audioSender;

    RtcLevelMeter m_levelMeter;
    QTimer m_levelTimer;
    RtcPcmQueue *m_echoQueue = nullptr;
    std::unique_ptr<QAudioSink> m_echoSink;

    std::unique_ptr<RtcLastmileProbe> m_lastmile;
    int m_lastmileRound = 0;
};
