#include "kits/rtc/QtRtcEngine.h"

#include "VantikoConfig.h"

#include <QJsonDocument>

QtRtcEngine::QtRtcEngine(const QString &appId, const QtRtcEngineSettings &settings, QObject *parent)
    : AgoraRtcEngineKit(parent)
    , m_appId(appId)
    , m_settings(settings)
{
}

QtRtcEngine::~QtRtcEngine() = default;

QtRtcEngineSettings QtRtcEngine::defaultSettings()
{
    QtRtcEngineSettings settings;
    settings.mediaUrl = QUrl(QString::fromUtf8(VantikoConfig::kMediaUrl));
    return settings;
}

int QtRtcEngine::setParameters(const QString &options)
{
    return QJsonDocument::fromJson(options.toUtf8()).isObject() ? 0 : -AgoraErrorCodeInvalidArgument;
}

int QtRtcEngine::setChannelProfile(int) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::setVideoProfile(int, bool) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::setClientRole(int) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::setVideoSource(std::shared_ptr<AgoraVideoSourceProtocol>) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::setLocalVideoMirrorMode(int) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::enableVideo() { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::enableLocalVideo(bool) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::setupLocalVideo(const AgoraRtcVideoCanvas &) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::setupRemoteVideo(const AgoraRtcVideoCanvas &) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::startPreview() { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::stopPreview() { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::joinChannelByToken(const QString &, const QString &, const QString &, quint64,
                                    JoinSuccessBlock)
{
    return -AgoraErrorCodeNotSupported;
}
int QtRtcEngine::leaveChannel(std::function<void()>) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::muteLocalVideoStream(bool) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::muteLocalAudioStream(bool) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::muteRemoteVideoStream(quint64, bool) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::muteRemoteAudioStream(quint64, bool) { return -AgoraErrorCodeNotSupported; }
std::optional<QList<AgoraRtcDeviceInfo>> QtRtcEngine::enumerateDevices(int) { return std::nullopt; }
int QtRtcEngine::getDeviceVolume(int) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::setDeviceVolume(int, int) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::enableAudioVolumeIndication(int, int) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::startEchoTest(JoinSuccessBlock) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::stopEchoTest() { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::startCaptureDeviceTest(QWidget *) { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::stopCaptureDeviceTest() { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::enableLastmileTest() { return -AgoraErrorCodeNotSupported; }
int QtRtcEngine::disableLastmileTest() { return -AgoraErrorCodeNotSupported; }
