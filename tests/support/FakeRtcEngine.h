#pragma once

#include "kits/rtc/AgoraRtcEngineKit.h"
#include "kits/rtc/RtcVideoSourceDriver.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

// One operation as the engine received it.
struct FakeRtcCall
{
    QString name;
    QVariantList arguments;
};

// An engine for tests, installed behind sharedEngineWithAppId while it lives.
// It logs every operation with its arguments, answers device lists and the
// speaker volume from what the test sets, delivers the callbacks the test
// fires by the engine's own rule (queued to the main thread, to the delegate
// current when they run), and drives a video source as the engine does
// (started while a preview runs or a channel is joined).
//
// Arguments in the log: canvases as (uid, view as QObject*, render mode);
// a video source as a bool (set or removed); blocks as a bool (given or not);
// the capture test's view as QObject*.
class FakeRtcEngine : public AgoraRtcEngineKit
{
    Q_OBJECT

public:
    FakeRtcEngine();
    ~FakeRtcEngine() override;

    // The log.
    const QList<FakeRtcCall> &calls() const { return m_calls; }
    QStringList callNames() const;
    // The arguments of the last call of that name (empty if none).
    QVariantList lastArguments(const QString &name) const;
    void clearCalls() { m_calls.clear(); }

    // What the engine answers. By default: no devices of any type (an empty
    // list for 0, 1 and 3, nothing for other types) and speaker volume 128.
    void setDevices(int type, std::optional<QList<AgoraRtcDeviceInfo>> devices);
    void setDeviceNames(int type, const QStringList &names);
    void setSpeakerVolume(int volume) { m_speakerVolume = volume; }
    // Makes an operation answer this status from now on.
    void setResult(const QString &operation, int status) { m_results.insert(operation, status); }

    // State the operations left behind.
    bool isPreviewing() const { return m_previewing; }
    bool isJoined() const { return m_joined; }
    bool isEchoTesting() const { return m_echoTesting; }
    bool isLastmileTesting() const { return m_lastmileTesting; }
    QWidget *captureTestView() const { return m_captureTestView; }
    std::optional<AgoraRtcVideoCanvas> localCanvas() const { return m_localCanvas; }
    std::optional<AgoraRtcVideoCanvas> remoteCanvas(quint64 uid) const;

    // The video source driver: the source in use, whether started, and the
    // frames its consumer received (from any thread).
    const std::shared_ptr<AgoraVideoSourceProtocol> &videoSource() const;
    bool isVideoSourceStarted() const;
    int consumedFrameCount() const;
    QImage lastConsumedFrame() const;

    // Callbacks, delivered by the engine's rule.
    void fireFirstLocalVideoFrame(QSize size, int elapsed = 0);
    void fireFirstRemoteVideoDecoded(quint64 uid, QSize size, int elapsed = 0);
    void fireDidOffline(quint64 uid, int reason);
    void fireNetworkQuality(quint64 uid, int txQuality, int rxQuality);
    void fireDidVideoMuted(bool muted, quint64 uid);
    void fireAudioVolumeIndication(const QList<AgoraRtcAudioVolumeInfo> &speakers, int totalVolume);
    void fireLastmileQuality(int quality);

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
    int record(const QString &name, QVariantList arguments = {});
    static QVariantList canvasArguments(const AgoraRtcVideoCanvas &canvas);
    void updateSourceNeed();

    QList<FakeRtcCall> m_calls;
    QHash<QString, int> m_results;
    QHash<int, std::optional<QList<AgoraRtcDeviceInfo>>> m_devices;
    int m_speakerVolume = 128;
    bool m_previewing = false;
    bool m_joined = false;
    bool m_echoTesting = false;
    bool m_lastmileTesting = false;
    QPointer<QWidget> m_captureTestView;
    std::optional<AgoraRtcVideoCanvas> m_localCanvas;
    QHash<quint64, AgoraRtcVideoCanvas> m_remoteCanvases;

    mutable QMutex m_framesMutex;
    int m_consumedFrames = 0;
    QImage m_lastFrame;
    RtcVideoSourceDriver m_sourceDriver;
};
