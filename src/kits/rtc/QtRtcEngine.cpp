/*
 * Puts the engine interface on Qt Multimedia and a media relay, deciding from a few flags when the
 * camera or the program's own video source, the microphone and the encoder run. Local frames go
 * from the capture thread to the encoder and, on the main thread, to the local and capture-test
 * views. Remote frames and sound come from the channel to the views and the playout mixer.
 * Microphone samples feed the level meter, the echo-test loopback and, in a channel, the audio
 * sender along with what the output played. Every state change ends in updateCapture,
 * updateMicrophone or updateSending, which recompute what must run from the flags.
 */
#include "kits/rtc/QtRtcEngine.h"

#include "VantikoConfig.h"
#include "foundation/Threads.h"
#include "kits/rtc/RtcAudioSender.h"
#include "kits/rtc/RtcCameraCapture.h"
#include "kits/rtc/RtcLastmileProbe.h"
#include "kits/rtc/RtcMediaChannel.h"
#include "kits/rtc/RtcMicrophone.h"
#include "kits/rtc/RtcPcmQueue.h"
#include "kits/rtc/RtcPlayoutMixer.h"
#include "kits/rtc/RtcRetiredSinks.h"
#include "kits/rtc/RtcSpeakerVolume.h"
#include "kits/rtc/RtcVideoEncoder.h"
#include "kits/rtc/RtcVideoView.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCameraDevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMediaDevices>

Q_LOGGING_CATEGORY(lcRtc, "vantiko.rtc")

namespace {

// 16 kHz mono 16-bit sound: 16000 samples/s * 2 bytes / 1000 = 32 bytes per millisecond.
constexpr int kBytesPerMs = 16000 * 2 / 1000;

} // namespace

// The source driver forwards the source's frames into the same path as the camera, dropping the
// rotation argument.
QtRtcEngine::QtRtcEngine(const QString &appId, const QtRtcEngineSettings &settings, QObject *parent)
    : AgoraRtcEngineKit(parent)
    , m_appId(appId)
    , m_settings(settings)
    , m_sourceDriver([this](const QImage &frame, qint64 timestamp, int) { takeLocalFrame(frame, timestamp); })
    , m_encoder(new RtcVideoEncoder(this))
    , m_microphone(new RtcMicrophone(this))
{
    // Encoded pictures are dropped unless a channel exists; updateSending also keeps the encoder
    // disabled outside a joined channel.
    connect(m_encoder, &RtcVideoEncoder::encoded, this, [this](const QByteArray &jpeg, qint64 timestamp) {
        if (m_channel)
            m_channel->sendVideo(jpeg, timestamp);
    });
    connect(m_microphone, &RtcMicrophone::samplesReady, this, &QtRtcEngine::takeMicrophoneSamples);
    connect(&m_levelTimer, &QTimer::timeout, this, &QtRtcEngine::reportLevel);
    // One speaker volume change applies to both the echo-test sink and the lesson's mixer,
    // whichever exist.
    connect(&RtcSpeakerVolume::instance(), &RtcSpeakerVolume::outputFactorChanged, this, [this](float factor) {
        if (m_echoSink)
            m_echoSink->setVolume(factor);
        if (m_playout)
            m_playout->setVolume(factor);
    });
}

// Tests and the channel are stopped and the source and camera let go before the views are deleted,
// so no new frame is drawn into a view being destroyed. QPointer yields null for views already
// destroyed with their widgets, and deleting null does nothing.
QtRtcEngine::~QtRtcEngine()
{
    disableLastmileTest();
    stopEchoTest();
    leaveChannel(nullptr);
    m_sourceDriver.setSource(nullptr);
    m_camera.reset();
    for (QPointer<RtcVideoView> view : {m_localView, m_captureTestView})
        delete view.data();
    for (const QPointer<RtcVideoView> &view : std::as_const(m_remoteViews))
        delete view.data();
}

QtRtcEngineSettings QtRtcEngine::defaultSettings()
{
    QtRtcEngineSettings settings;
    // Only the relay address is set; every timing keeps the struct's defaults.
    settings.mediaUrl = QUrl(QString::fromUtf8(VantikoConfig::kMediaUrl));
    return settings;
}

int QtRtcEngine::setParameters(const QString &options)
{
    const QJsonDocument document = QJsonDocument::fromJson(options.toUtf8());
    // Invalid JSON and JSON arrays are refused; an accepted object replaces any previously
    // recorded parameters.
    if (!document.isObject())
        return -AgoraErrorCodeInvalidArgument;
    m_recorded.insert(QStringLiteral("parameters"), document.object().toVariantMap());
    return 0;
}

int QtRtcEngine::setChannelProfile(int profile)
{
    if (profile != AgoraChannelProfileCommunication && profile != AgoraChannelProfileLiveBroadcasting)
        return -AgoraErrorCodeInvalidArgument;
    m_recorded.insert(QStringLiteral("channelProfile"), profile);
    return 0;
}

int QtRtcEngine::setVideoProfile(int profile, bool swapWidthAndHeight)
{
    // Pictures on the relay stay 320 x 240 landscape whatever the profile.
    m_recorded.insert(QStringLiteral("videoProfile"), QVariantList{profile, swapWidthAndHeight});
    return 0;
}

int QtRtcEngine::setClientRole(int role)
{
    if (role != AgoraClientRoleBroadcaster && role != AgoraClientRoleAudience)
        return -AgoraErrorCodeInvalidArgument;
    m_recorded.insert(QStringLiteral("clientRole"), role);
    return 0;
}

int QtRtcEngine::setVideoSource(std::shared_ptr<AgoraVideoSourceProtocol> videoSource)
{
    // The source is handed to the driver before updateCapture, so updateCapture sees hasSource and
    // closes the engine's own camera.
    m_sourceDriver.setSource(std::move(videoSource));
    updateCapture();
    return 0;
}

int QtRtcEngine::setLocalVideoMirrorMode(int mode)
{
    m_recorded.insert(QStringLiteral("mirrorMode"), mode);
    return 0;
}

int QtRtcEngine::enableVideo()
{
    m_recorded.insert(QStringLiteral("videoEnabled"), true);
    return 0;
}

int QtRtcEngine::enableLocalVideo(bool enabled)
{
    m_localVideoEnabled = enabled;
    updateCapture();
    return 0;
}

RtcVideoView *QtRtcEngine::bind(QPointer<RtcVideoView> &slot, const AgoraRtcVideoCanvas &canvas)
{
    // Any view already in the slot is deleted first; a canvas without a view leaves the slot
    // empty, which unbinds the stream.
    delete slot.data();
    slot = canvas.view() ? new RtcVideoView(canvas.view(), canvas.renderMode()) : nullptr;
    return slot;
}

int QtRtcEngine::setupLocalVideo(const AgoraRtcVideoCanvas &local)
{
    bind(m_localView, local);
    return 0;
}

int QtRtcEngine::setupRemoteVideo(const AgoraRtcVideoCanvas &remote)
{
    QPointer<RtcVideoView> &slot = m_remoteViews[remote.uid()];
    // A view that is rebound gets the member's last cached frame at once, unless that member's
    // video is muted; an unbound uid is removed from the map altogether.
    if (RtcVideoView *view = bind(slot, remote)) {
        const QImage last = m_lastRemoteFrames.value(remote.uid());
        if (!last.isNull() && !m_remoteVideoMuted.contains(remote.uid()))
            view->setFrame(last);
    } else {
        m_remoteViews.remove(remote.uid());
    }
    return 0;
}

int QtRtcEngine::startPreview()
{
    // Repeated calls while previewing keep the clock and the pending first-frame report of the
    // first call.
    if (!m_previewing) {
        m_previewing = true;
        m_firstLocalFramePending = true;
        m_previewClock.start();
    }
    // Returns updateCapture's result, so a missing camera comes back as an error even though
    // previewing stays set.
    return updateCapture();
}

int QtRtcEngine::stopPreview()
{
    m_previewing = false;
    m_firstLocalFramePending = false;
    updateCapture();
    return 0;
}

int QtRtcEngine::joinChannelByToken(const QString &token, const QString &channelId, const QString &,
                                    quint64 uid, JoinSuccessBlock joinSuccess)
{
    // Only one channel at a time: a second join is refused until leaveChannel.
    if (m_channel)
        return -AgoraErrorCodeRefused;
    if (channelId.isEmpty())
        return -AgoraErrorCodeInvalidArgument;
    m_channel = std::make_unique<RtcMediaChannel>(m_settings.mediaUrl, RtcMediaChannel::Join{token, channelId, uid});
    m_channel->setRejoinDelays(m_settings.rejoinDelaysMs);
    m_channel->setLiveness(m_settings.mediaPingIntervalMs, m_settings.mediaSilenceMs);
    // The mute state set before joining is handed to the new channel.
    m_channel->setLocalMuted(m_localVideoMuted, m_localAudioMuted);
    m_remoteDecoded.clear();
    m_joinClock.start();
    m_audioSender = std::make_unique<RtcAudioSender>(m_settings.audioProcessing);
    connect(m_audioSender.get(), &RtcAudioSender::frameReady, this, [this](const QByteArray &payload) {
        // Audio timestamps are microseconds since the join started, the unit the frame consumer
        // uses too.
        if (m_channel && !m_localAudioMuted)
            m_channel->sendAudio(payload, m_joinClock.nsecsElapsed() / 1000);
    });
    RtcMediaChannel *channel = m_channel.get();
    // The mutable flag makes joinSuccess fire only on the first joined signal; later ones, after
    // the channel rejoins, only update sending. The elapsed time is measured from this call.
    connect(channel, &RtcMediaChannel::joined, this, [this, channelId, uid, joinSuccess, first = true]() mutable {
        updateSending();
        if (first && joinSuccess)
            joinSuccess(channelId, uid, int(m_joinClock.elapsed()));
        first = false;
    });
    connect(channel, &RtcMediaChannel::remoteVideoFrame, this, &QtRtcEngine::showRemoteFrame);
    connect(channel, &RtcMediaChannel::remoteAudio, this, &QtRtcEngine::playRemoteSound);
    connect(channel, &RtcMediaChannel::remoteVideoMuted, this, [this](quint64 remote, bool muted) {
        deliver([this, remote, muted](AgoraRtcEngineDelegate &d) { d.didVideoMuted(this, muted, remote); });
    });
    connect(channel, &RtcMediaChannel::remoteOffline, this, &QtRtcEngine::remoteGone);
    connect(channel, &RtcMediaChannel::networkQuality, this, [this](quint64 who, int tx, int rx) {
        deliver([this, who, tx, rx](AgoraRtcEngineDelegate &d) { d.networkQuality(this, who, tx, rx); });
    });
    channel->start();
    // Joining can open the camera and microphone, since a channel alone makes both needed.
    updateCapture();
    updateMicrophone();
    return 0;
}

int QtRtcEngine::leaveChannel(std::function<void()> leaveChannelBlock)
{
    if (m_channel) {
        // The channel is told to leave before it is destroyed; the mixer, sender and per-member
        // caches go with it, so a later join starts fresh.
        m_channel->leave();
        m_channel.reset();
        m_playout.reset();
        m_audioSender.reset();
        m_lastRemoteFrames.clear();
        m_remoteDecoded.clear();
        updateSending();
        updateCapture();
        updateMicrophone();
    }
    // The completion block runs later on the main thread, whether or not a channel existed.
    if (leaveChannelBlock)
        Threads::dispatchMainAsync(this, std::move(leaveChannelBlock));
    return 0;
}

int QtRtcEngine::muteLocalVideoStream(bool mute)
{
    m_localVideoMuted = mute;
    // std::nullopt leaves the channel's audio mute as it was; muteLocalAudioStream does the same
    // for video.
    if (m_channel)
        m_channel->setLocalMuted(mute, std::nullopt);
    updateSending();
    return 0;
}

int QtRtcEngine::muteLocalAudioStream(bool mute)
{
    m_localAudioMuted = mute;
    if (m_channel)
        m_channel->setLocalMuted(std::nullopt, mute);
    updateMicrophone();
    return 0;
}

int QtRtcEngine::muteRemoteVideoStream(quint64 uid, bool mute)
{
    if (mute)
        m_remoteVideoMuted.insert(uid);
    else
        m_remoteVideoMuted.remove(uid);
    return 0;
}

int QtRtcEngine::muteRemoteAudioStream(quint64 uid, bool mute)
{
    if (mute) {
        // Sound the mixer already holds for this member is dropped too, not only sound that
        // arrives later.
        m_remoteAudioMuted.insert(uid);
        stopRemoteSound(uid);
    } else {
        m_remoteAudioMuted.remove(uid);
    }
    return 0;
}

std::optional<QList<AgoraRtcDeviceInfo>> QtRtcEngine::enumerateDevices(int type)
{
    // A known type with no devices gives an empty list; only an unknown type gives std::nullopt.
    QList<AgoraRtcDeviceInfo> devices;
    switch (type) {
    case AgoraMediaDeviceTypeAudioRecording:
    case AgoraMediaDeviceTypeAudioPlayout: {
        const QList<QAudioDevice> audio = type == AgoraMediaDeviceTypeAudioRecording ? QMediaDevices::audioInputs()
                                                                                      : QMediaDevices::audioOutputs();
        for (const QAudioDevice &device : audio)
            devices.append({type, QString::fromUtf8(device.id()), device.description()});
        return devices;
    }
    case AgoraMediaDeviceTypeVideoCapture:
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            devices.append({type, QString::fromUtf8(device.id()), device.description()});
        return devices;
    default:
        return std::nullopt;
    }
}

int QtRtcEngine::getDeviceVolume(int type)
{
    // Only the playout device's volume is handled, through the shared speaker volume.
    if (type != AgoraMediaDeviceTypeAudioPlayout)
        return -AgoraErrorCodeNotSupported;
    return RtcSpeakerVolume::instance().volume();
}

int QtRtcEngine::setDeviceVolume(int type, int volume)
{
    if (type != AgoraMediaDeviceTypeAudioPlayout)
        return -AgoraErrorCodeNotSupported;
    return RtcSpeakerVolume::instance().setVolume(volume) ? 0 : -AgoraErrorCodeInvalidArgument;
}

int QtRtcEngine::enableAudioVolumeIndication(int interval, int smooth)
{
    // Any earlier indication stops first; an interval of zero or less just leaves it stopped. A
    // new meter with the given smoothing replaces the old one.
    m_levelTimer.stop();
    if (interval <= 0)
        return 0;
    m_levelMeter = RtcLevelMeter(smooth);
    m_levelTimer.start(interval);
    return 0;
}

int QtRtcEngine::startEchoTest(JoinSuccessBlock successBlock)
{
    // Refused while an echo test runs; the sink's existence is what marks the test running.
    if (m_echoSink)
        return -AgoraErrorCodeRefused;
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull() || QMediaDevices::defaultAudioInput().isNull()) {
        qCInfo(lcRtc) << "echo test: no microphone or no speaker";
        return -AgoraErrorCodeNoDevice;
    }
    // The loopback queue is sized for 10 s of sound, 10 * 1000 * 32 = 320000 bytes.
    m_echoQueue = new RtcPcmQueue(0, 10 * 1000 * kBytesPerMs, this);
    // Leading silence delays the loopback: with the default 2000 ms that is 64000 bytes, so the
    // user hears the microphone about two seconds later.
    m_echoQueue->pushSilence(qsizetype(m_settings.echoDelayMs) * kBytesPerMs);
    m_echoSink = std::make_unique<QAudioSink>(output, RtcMicrophone::pcmFormat());
    m_echoSink->setVolume(RtcSpeakerVolume::instance().outputFactor());
    m_echoSink->start(m_echoQueue);
    updateMicrophone();
    // The sink alone is not a test: if the microphone did not open, everything just set up is torn
    // down again.
    if (!m_microphone->isRunning()) {
        stopEchoTest();
        return -AgoraErrorCodeNoDevice;
    }
    if (successBlock)
        Threads::dispatchMainAsync(this, [successBlock] { successBlock(QString(), 0, 0); });
    return 0;
}

int QtRtcEngine::stopEchoTest()
{
    // The sink is handed off before its queue is deleted, since it plays out of that queue. The
    // call also runs from the destructor with no test running.
    RtcRetiredSinks::retire(std::move(m_echoSink));
    delete m_echoQueue;
    m_echoQueue = nullptr;
    updateMicrophone();
    return 0;
}

int QtRtcEngine::startCaptureDeviceTest(QWidget *view)
{
    if (!view)
        return -AgoraErrorCodeInvalidArgument;
    // A video source of the program's own counts as a camera here.
    if (!m_sourceDriver.hasSource() && !RtcCameraCapture::hasCamera()) {
        qCInfo(lcRtc) << "capture test: no camera";
        return -AgoraErrorCodeNoDevice;
    }
    delete m_captureTestView.data();
    m_captureTestView = new RtcVideoView(view, AgoraVideoRenderModeHidden);
    // A view destroyed with its window lets the camera go.
    connect(m_captureTestView.data(), &QObject::destroyed, this, [this] {
        m_captureTesting = false;
        updateCapture();
    });
    m_captureTesting = true;
    return updateCapture();
}

int QtRtcEngine::stopCaptureDeviceTest()
{
    m_captureTesting = false;
    if (m_captureTestView) {
        // Disconnecting first keeps the destroyed handler from running a second updateCapture
        // while the view is deleted.
        m_captureTestView->disconnect(this);
        delete m_captureTestView.data();
    }
    updateCapture();
    return 0;
}

int QtRtcEngine::enableLastmileTest()
{
    // An enabled probe is left as it is, not restarted.
    if (m_lastmile)
        return 0;
    // Each probe gets its own round number; the check made at delivery time drops results queued
    // before a disable.
    const int round = ++m_lastmileRound;
    m_lastmile = std::make_unique<RtcLastmileProbe>(
        m_settings.mediaUrl, RtcLastmileProbe::Timing{m_settings.lastmileResultWithinMs, m_settings.lastmileIntervalMs,
                                                      m_settings.lastmilePingSpacingMs});
    connect(m_lastmile.get(), &RtcLastmileProbe::qualityMeasured, this, [this, round](int quality) {
        deliver([this, round, quality](AgoraRtcEngineDelegate &d) {
            // Nothing reaches the delegate once the probe is disabled.
            if (m_lastmile && m_lastmileRound == round)
                d.lastmileQuality(this, quality);
        });
    });
    m_lastmile->start();
    return 0;
}

int QtRtcEngine::disableLastmileTest()
{
    if (m_lastmile) {
        m_lastmile->stop();
        // The probe is destroyed through the event loop rather than at once; the round bump below
        // makes results already queued from it do nothing.
        m_lastmile.release()->deleteLater();
    }
    ++m_lastmileRound;
    return 0;
}

bool QtRtcEngine::isCameraOpen() const
{
    return m_camera && m_camera->isRunning();
}

bool QtRtcEngine::isMicrophoneOpen() const
{
    return m_microphone->isRunning();
}

bool QtRtcEngine::isJoined() const
{
    return m_channel && m_channel->isJoined();
}

qint64 QtRtcEngine::playoutDryMs() const
{
    return m_playout ? m_playout->outputDryMs() : 0;
}

qint64 QtRtcEngine::decodedSoundMs(quint64 uid) const
{
    return m_playout ? m_playout->decodedMs(uid) : 0;
}

// Called on the capture thread: the encoder takes the frame there, and the views are drawn on the
// main thread with the lambda's own copy of the frame.
void QtRtcEngine::takeLocalFrame(const QImage &frame, qint64 timestamp)
{
    m_encoder->submit(frame, timestamp);
    Threads::dispatchMainAsync(this, [this, frame] { showLocalFrame(frame); });
}

void QtRtcEngine::showLocalFrame(const QImage &frame)
{
    if (m_localView)
        m_localView->setFrame(frame);
    if (m_captureTestView)
        m_captureTestView->setFrame(frame);
    // Only startPreview arms this, so frames from a capture test or a channel without a preview
    // report nothing. The size is that of the first frame and the time is measured from the
    // preview's start.
    if (m_firstLocalFramePending) {
        m_firstLocalFramePending = false;
        const int elapsed = int(m_previewClock.elapsed());
        const QSize size = frame.size();
        deliver([this, size, elapsed](AgoraRtcEngineDelegate &d) { d.firstLocalVideoFrameWithSize(this, size, elapsed); });
    }
}

void QtRtcEngine::showRemoteFrame(quint64 uid, const QImage &frame)
{
    // A muted member's frames are neither cached nor shown, and do not count as its first decoded
    // frame.
    if (m_remoteVideoMuted.contains(uid))
        return;
    m_lastRemoteFrames.insert(uid, frame);
    // Reported once per member per join: leaveChannel, a new join and remoteGone clear the set, so
    // a member who returns is reported again.
    if (!m_remoteDecoded.contains(uid)) {
        m_remoteDecoded.insert(uid);
        const int elapsed = int(m_joinClock.elapsed());
        const QSize size = frame.size();
        deliver([this, uid, size, elapsed](AgoraRtcEngineDelegate &d) {
            d.firstRemoteVideoDecodedOfUid(this, uid, size, elapsed);
        });
    }
    if (RtcVideoView *view = m_remoteViews.value(uid))
        view->setFrame(frame);
}

void QtRtcEngine::playRemoteSound(quint64 uid, quint8 kind, const QByteArray &payload)
{
    if (m_remoteAudioMuted.contains(uid))
        return;
    // The mixer is created on the first remote sound; with no output device the sound is dropped,
    // and the next packet tries again.
    if (!m_playout) {
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull())
            return;
        // Everything the mixer hands to the output is collected in m_played, which the microphone
        // path reads as the echo canceller's far end.
        m_playout = std::make_unique<RtcPlayoutMixer>(output, [this](const QByteArray &pcm) {
            m_played.append(pcm);
        });
        m_playout->setVolume(RtcSpeakerVolume::instance().outputFactor());
    }
    m_playout->push(uid, kind, payload);
}

void QtRtcEngine::stopRemoteSound(quint64 uid)
{
    if (m_playout)
        m_playout->remove(uid);
}

void QtRtcEngine::takeMicrophoneSamples(const QByteArray &pcm)
{
    // The byte count is halved because samples are 16-bit.
    m_levelMeter.addSamples(reinterpret_cast<const qint16 *>(pcm.constData()), pcm.size() / 2);
    // During an echo test the microphone's sound is looped into the delayed playback queue.
    if (m_echoQueue)
        m_echoQueue->push(pcm);
    if (m_channel && !m_localAudioMuted) {
        // Each microphone frame goes with what was handed to the output
        // while it was recorded; its echo comes later by what still waited
        // in the output, less the played sound handed to it since.
        const qsizetype playing = m_playout ? m_playout->outputBufferedBytes() : 0;
        const RtcPlayedSound::Taken played = m_played.take(pcm.size(), m_joinClock.elapsed());
        // The buffered output is turned into milliseconds: for example 6400 buffered bytes / 32 =
        // 200 ms still waiting in the output.
        m_audioSender->submit(pcm, played.pcm, played.echoDelayMs(int(playing / kBytesPerMs)));
    }
}

void QtRtcEngine::reportLevel()
{
    // Nothing is reported while the microphone is closed, nor when the meter has no value for the
    // window.
    if (!m_microphone->isRunning())
        return;
    const std::optional<int> level = m_levelMeter.closeWindow();
    if (!level)
        return;
    const int total = *level;
    deliver([this, total](AgoraRtcEngineDelegate &d) {
        // The single speaker has uid 0, the local user, and the total is its own level.
        d.reportAudioVolumeIndicationOfSpeakers(this, {AgoraRtcAudioVolumeInfo{0, total}}, total);
    });
}

void QtRtcEngine::remoteGone(quint64 uid, int reason)
{
    // The member's first frame and cached picture are forgotten and its queued sound is dropped,
    // so a return starts like a new arrival.
    m_remoteDecoded.remove(uid);
    m_lastRemoteFrames.remove(uid);
    stopRemoteSound(uid);
    // A member who went sends no picture: its view lets the tile under it show.
    if (RtcVideoView *view = m_remoteViews.value(uid))
        view->setFrame(QImage());
    deliver([this, uid, reason](AgoraRtcEngineDelegate &d) { d.didOfflineOfUid(this, uid, reason); });
}

int QtRtcEngine::updateCapture()
{
    // Video is needed only while local video is enabled and at least one of preview, capture test
    // or channel is active.
    const bool needed = m_localVideoEnabled && (m_previewing || m_captureTesting || m_channel);
    if (m_sourceDriver.hasSource()) {
        // With a video source the engine's own camera is always closed; the driver starts or stops
        // the source according to what is needed.
        m_camera.reset();
        m_sourceDriver.setNeeded(needed);
        updateSending();
        return 0;
    }
    m_sourceDriver.setNeeded(false);
    if (!needed) {
        m_camera.reset();
        updateSending();
        return 0;
    }
    // The camera object is kept across calls once created; when it fails to start it is discarded,
    // and the next call tries again with a new one.
    if (!m_camera)
        m_camera = std::make_unique<RtcCameraCapture>(
            [this](const QImage &frame, qint64 timestamp) { takeLocalFrame(frame, timestamp); });
    if (!m_camera->start()) {
        m_camera.reset();
        qCInfo(lcRtc) << "no camera";
        return -AgoraErrorCodeNoDevice;
    }
    updateSending();
    return 0;
}

void QtRtcEngine::updateMicrophone()
{
    // The microphone runs for an echo test, or in a channel while local audio is not muted.
    const bool needed = m_echoSink || (m_channel && !m_localAudioMuted);
    if (needed && !m_microphone->isRunning()) {
        // What played while the microphone was closed has no echo to pair.
        m_played.clear();
        m_microphone->start();
    } else if (!needed) {
        m_microphone->stop();
    }
}

void QtRtcEngine::updateSending()
{
    // Pictures are encoded only when joined, local video is enabled and not muted; a channel that
    // is still joining does not send.
    m_encoder->setEnabled(m_channel && m_channel->isJoined() && !m_localVideoMuted && m_localVideoEnabled);
}
