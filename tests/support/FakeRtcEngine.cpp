/*
 * Each overridden operation goes through record, which appends the name and arguments to the call
 * log and answers the status set by setResult, or no-error. Some operations keep state on top
 * (preview, joined, echo test, lastmile test, canvases, speaker volume) and some refuse or reject
 * input after logging, so a failed call still shows in the log. Preview and join together decide,
 * through updateSourceNeed, whether the RtcVideoSourceDriver runs the source; frames it passes on
 * are counted under a mutex. The fire methods wrap one delegate call in a lambda and hand it to
 * deliver.
 */
#include "FakeRtcEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

FakeRtcEngine::FakeRtcEngine()
    : m_sourceDriver([this](const QImage &frame, qint64, int) {
        QMutexLocker lock(&m_framesMutex);
        ++m_consumedFrames;
        m_lastFrame = frame;
    })
{
    // Recording, playout and video capture start with empty lists; any other type has no entry, so
    // enumerateDevices answers nullopt for it.
    for (int type : {AgoraMediaDeviceTypeAudioRecording, AgoraMediaDeviceTypeAudioPlayout,
                     AgoraMediaDeviceTypeVideoCapture})
        m_devices.insert(type, QList<AgoraRtcDeviceInfo>{});
    // Installed last, once the fake is fully set up.
    AgoraRtcEngineKit::setSharedEngineForTesting(this);
}

FakeRtcEngine::~FakeRtcEngine()
{
    // The source is detached from the driver before the fake is uninstalled.
    m_sourceDriver.setSource(nullptr);
    AgoraRtcEngineKit::setSharedEngineForTesting(nullptr);
}

QStringList FakeRtcEngine::callNames() const
{
    QStringList names;
    for (const FakeRtcCall &call : m_calls)
        names << call.name;
    return names;
}

QVariantList FakeRtcEngine::lastArguments(const QString &name) const
{
    // Walks the log from the newest entry, so repeated calls of one name give the latest
    // arguments.
    for (auto it = m_calls.crbegin(); it != m_calls.crend(); ++it) {
        if (it->name == name)
            return it->arguments;
    }
    return {};
}

void FakeRtcEngine::setDevices(int type, std::optional<QList<AgoraRtcDeviceInfo>> devices)
{
    m_devices.insert(type, std::move(devices));
}

void FakeRtcEngine::setDeviceNames(int type, const QStringList &names)
{
    QList<AgoraRtcDeviceInfo> devices;
    for (const QString &name : names)
        devices.append({type, name, name});
    setDevices(type, devices);
}

std::optional<AgoraRtcVideoCanvas> FakeRtcEngine::remoteCanvas(quint64 uid) const
{
    const auto it = m_remoteCanvases.constFind(uid);
    if (it == m_remoteCanvases.constEnd())
        return std::nullopt;
    return *it;
}

const std::shared_ptr<AgoraVideoSourceProtocol> &FakeRtcEngine::videoSource() const
{
    return m_sourceDriver.source();
}

bool FakeRtcEngine::isVideoSourceStarted() const
{
    return m_sourceDriver.isStarted();
}

int FakeRtcEngine::consumedFrameCount() const
{
    QMutexLocker lock(&m_framesMutex);
    return m_consumedFrames;
}

QImage FakeRtcEngine::lastConsumedFrame() const
{
    QMutexLocker lock(&m_framesMutex);
    return m_lastFrame;
}

void FakeRtcEngine::fireFirstLocalVideoFrame(QSize size, int elapsed)
{
    // Arguments are captured by value because the delegate call runs later, after this method has
    // returned.
    deliver([this, size, elapsed](AgoraRtcEngineDelegate &d) {
        d.firstLocalVideoFrameWithSize(this, size, elapsed);
    });
}

void FakeRtcEngine::fireFirstRemoteVideoDecoded(quint64 uid, QSize size, int elapsed)
{
    deliver([this, uid, size, elapsed](AgoraRtcEngineDelegate &d) {
        d.firstRemoteVideoDecodedOfUid(this, uid, size, elapsed);
    });
}

void FakeRtcEngine::fireDidOffline(quint64 uid, int reason)
{
    deliver([this, uid, reason](AgoraRtcEngineDelegate &d) { d.didOfflineOfUid(this, uid, reason); });
}

void FakeRtcEngine::fireNetworkQuality(quint64 uid, int txQuality, int rxQuality)
{
    deliver([this, uid, txQuality, rxQuality](AgoraRtcEngineDelegate &d) {
        d.networkQuality(this, uid, txQuality, rxQuality);
    });
}

void FakeRtcEngine::fireDidVideoMuted(bool muted, quint64 uid)
{
    deliver([this, muted, uid](AgoraRtcEngineDelegate &d) { d.didVideoMuted(this, muted, uid); });
}

void FakeRtcEngine::fireAudioVolumeIndication(const QList<AgoraRtcAudioVolumeInfo> &speakers,
                                              int totalVolume)
{
    deliver([this, speakers, totalVolume](AgoraRtcEngineDelegate &d) {
        d.reportAudioVolumeIndicationOfSpeakers(this, speakers, totalVolume);
    });
}

void FakeRtcEngine::fireLastmileQuality(int quality)
{
    deliver([this, quality](AgoraRtcEngineDelegate &d) { d.lastmileQuality(this, quality); });
}

int FakeRtcEngine::record(const QString &name, QVariantList arguments)
{
    m_calls.append({name, std::move(arguments)});
    // Operations with no setResult entry answer AgoraErrorCodeNoError.
    return m_results.value(name, AgoraErrorCodeNoError);
}

QVariantList FakeRtcEngine::canvasArguments(const AgoraRtcVideoCanvas &canvas)
{
    // The view goes in as QObject* so tests can compare it with a widget pointer.
    return {canvas.uid(), QVariant::fromValue<QObject *>(canvas.view()), canvas.renderMode()};
}

void FakeRtcEngine::updateSourceNeed()
{
    // The source is needed while either flag holds: after startPreview, joinChannelByToken and
    // stopPreview it stays needed until leaveChannel.
    m_sourceDriver.setNeeded(m_previewing || m_joined);
}

int FakeRtcEngine::setParameters(const QString &options)
{
    const int status = record(QStringLiteral("setParameters"), {options});
    // Only a JSON object passes: "{\"a\":1}" keeps the recorded status, while "[1]" or malformed
    // text answers invalid-argument whatever setResult says.
    if (!QJsonDocument::fromJson(options.toUtf8()).isObject())
        return -AgoraErrorCodeInvalidArgument;
    return status;
}

int FakeRtcEngine::setChannelProfile(int profile)
{
    return record(QStringLiteral("setChannelProfile"), {profile});
}

int FakeRtcEngine::setVideoProfile(int profile, bool swapWidthAndHeight)
{
    return record(QStringLiteral("setVideoProfile"), {profile, swapWidthAndHeight});
}

int FakeRtcEngine::setClientRole(int role)
{
    return record(QStringLiteral("setClientRole"), {role});
}

int FakeRtcEngine::setVideoSource(std::shared_ptr<AgoraVideoSourceProtocol> videoSource)
{
    // The log keeps only whether a source was given; the source itself goes to the driver.
    const int status = record(QStringLiteral("setVideoSource"), {videoSource != nullptr});
    m_sourceDriver.setSource(std::move(videoSource));
    return status;
}

int FakeRtcEngine::setLocalVideoMirrorMode(int mode)
{
    return record(QStringLiteral("setLocalVideoMirrorMode"), {mode});
}

int FakeRtcEngine::enableVideo()
{
    return record(QStringLiteral("enableVideo"));
}

int FakeRtcEngine::enableLocalVideo(bool enabled)
{
    return record(QStringLiteral("enableLocalVideo"), {enabled});
}

int FakeRtcEngine::setupLocalVideo(const AgoraRtcVideoCanvas &local)
{
    m_localCanvas = local;
    return record(QStringLiteral("setupLocalVideo"), canvasArguments(local));
}

int FakeRtcEngine::setupRemoteVideo(const AgoraRtcVideoCanvas &remote)
{
    // One canvas per uid; a later setup for the same uid replaces the earlier one.
    m_remoteCanvases.insert(remote.uid(), remote);
    return record(QStringLiteral("setupRemoteVideo"), canvasArguments(remote));
}

int FakeRtcEngine::startPreview()
{
    const int status = record(QStringLiteral("startPreview"));
    // The flag is set whatever status record answered.
    m_previewing = true;
    updateSourceNeed();
    return status;
}

int FakeRtcEngine::stopPreview()
{
    const int status = record(QStringLiteral("stopPreview"));
    m_previewing = false;
    updateSourceNeed();
    return status;
}

int FakeRtcEngine::joinChannelByToken(const QString &token, const QString &channelId,
                                      const QString &info, quint64 uid,
                                      JoinSuccessBlock joinSuccess)
{
    const int status = record(QStringLiteral("joinChannelByToken"),
                              {token, channelId, info, uid, bool(joinSuccess)});
    // A second join while joined is logged but refused and changes nothing; otherwise the joined
    // flag is set whatever status was recorded.
    if (m_joined)
        return -AgoraErrorCodeRefused;
    m_joined = true;
    updateSourceNeed();
    return status;
}

int FakeRtcEngine::leaveChannel(std::function<void()> leaveChannelBlock)
{
    const int status = record(QStringLiteral("leaveChannel"), {bool(leaveChannelBlock)});
    m_joined = false;
    updateSourceNeed();
    return status;
}

int FakeRtcEngine::muteLocalVideoStream(bool mute)
{
    return record(QStringLiteral("muteLocalVideoStream"), {mute});
}

int FakeRtcEngine::muteLocalAudioStream(bool mute)
{
    return record(QStringLiteral("muteLocalAudioStream"), {mute});
}

int FakeRtcEngine::muteRemoteVideoStream(quint64 uid, bool mute)
{
    return record(QStringLiteral("muteRemoteVideoStream"), {uid, mute});
}

int FakeRtcEngine::muteRemoteAudioStream(quint64 uid, bool mute)
{
    return record(QStringLiteral("muteRemoteAudioStream"), {uid, mute});
}

std::optional<QList<AgoraRtcDeviceInfo>> FakeRtcEngine::enumerateDevices(int type)
{
    record(QStringLiteral("enumerateDevices"), {type});
    // Types never set, or set to nullopt through setDevices, answer nullopt.
    return m_devices.value(type, std::nullopt);
}

int FakeRtcEngine::getDeviceVolume(int type)
{
    const int status = record(QStringLiteral("getDeviceVolume"), {type});
    // Only playout is supported; other types are refused after logging. A negative recorded status
    // passes through, otherwise the stored volume, 128 by default.
    if (type != AgoraMediaDeviceTypeAudioPlayout)
        return -AgoraErrorCodeNotSupported;
    return status < 0 ? status : m_speakerVolume;
}

int FakeRtcEngine::setDeviceVolume(int type, int volume)
{
    const int status = record(QStringLiteral("setDeviceVolume"), {type, volume});
    if (type != AgoraMediaDeviceTypeAudioPlayout)
        return -AgoraErrorCodeNotSupported;
    // Accepts 0 to 255; the volume is stored only when the recorded status is 0, so after
    // setResult("setDeviceVolume", -1) the call answers -1 and the old volume stays.
    if (volume < 0 || volume > 255)
        return -AgoraErrorCodeInvalidArgument;
    if (status == 0)
        m_speakerVolume = volume;
    return status;
}

int FakeRtcEngine::enableAudioVolumeIndication(int interval, int smooth)
{
    return record(QStringLiteral("enableAudioVolumeIndication"), {interval, smooth});
}

int FakeRtcEngine::startEchoTest(JoinSuccessBlock successBlock)
{
    const int status = record(QStringLiteral("startEchoTest"), {bool(successBlock)});
    // While an echo test runs, another start is refused; a start whose recorded status is non-zero
    // leaves no test running.
    if (m_echoTesting)
        return -AgoraErrorCodeRefused;
    m_echoTesting = status == 0;
    return status;
}

int FakeRtcEngine::stopEchoTest()
{
    // Cleared before logging, so a stop ends the test whatever status is set.
    m_echoTesting = false;
    return record(QStringLiteral("stopEchoTest"));
}

int FakeRtcEngine::startCaptureDeviceTest(QWidget *view)
{
    // m_captureTestView is a QPointer, so it reads null once the widget is destroyed.
    m_captureTestView = view;
    return record(QStringLiteral("startCaptureDeviceTest"), {QVariant::fromValue<QObject *>(view)});
}

int FakeRtcEngine::stopCaptureDeviceTest()
{
    m_captureTestView = nullptr;
    return record(QStringLiteral("stopCaptureDeviceTest"));
}

int FakeRtcEngine::enableLastmileTest()
{
    // The flag follows the call regardless of the recorded status, and likewise in
    // disableLastmileTest.
    m_lastmileTesting = true;
    return record(QStringLiteral("enableLastmileTest"));
}

int FakeRtcEngine::disableLastmileTest()
{
    m_lastmileTesting = false;
    return record(QStringLiteral("disableLastmileTest"));
}
