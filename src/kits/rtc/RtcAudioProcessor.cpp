#include "kits/rtc/RtcAudioProcessor.h"

#include <webrtc/common.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <cstring>

namespace {

constexpr int kMaxPendingRenderBytes = RtcAudioProcessor::kMaxPendingRenderMs * RtcAudioProcessor::kSampleRate / 1000 * 2;

void fillFrame(webrtc::AudioFrame &frame, const qint16 *samples)
{
    frame.sample_rate_hz_ = RtcAudioProcessor::kSampleRate;
    frame.num_channels_ = 1;
    frame.samples_per_channel_ = RtcAudioProcessor::kFrameSamples;
    std::memcpy(frame.data_, samples, RtcAudioProcessor::kFrameBytes);
}

} // namespace

RtcAudioProcessor::RtcAudioProcessor()
    : m_frame(std::make_unique<webrtc::AudioFrame>())
{
    webrtc::Config config;
    // A longer echo filter that follows the delay by itself: the delay the
    // sound server reports is only an estimate.
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    // The experimental gain control drives an analog microphone level, which
    // this engine does not have.
    config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
    m_processing.reset(webrtc::AudioProcessing::Create(config));
    m_processing->echo_cancellation()->enable_drift_compensation(false);
    // Moderate: when both sides speak at once, more of the student gets through.
    m_processing->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kModerateSuppression);
    m_processing->echo_cancellation()->Enable(true);
    m_processing->noise_suppression()->set_level(webrtc::NoiseSuppression::kModerate);
    m_processing->noise_suppression()->Enable(true);
    m_processing->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
    m_processing->gain_control()->Enable(true);
    m_processing->high_pass_filter()->Enable(true);
}

RtcAudioProcessor::~RtcAudioProcessor() = default;

void RtcAudioProcessor::addRender(const QByteArray &pcm)
{
    QMutexLocker lock(&m_renderMutex);
    m_pendingRender.append(pcm);
    if (m_pendingRender.size() > kMaxPendingRenderBytes)
        m_pendingRender.remove(0, (m_pendingRender.size() - kMaxPendingRenderBytes) & ~qsizetype(1));
}

void RtcAudioProcessor::processCapture(qint16 *frame, int delayMs)
{
    QByteArray render;
    {
        QMutexLocker lock(&m_renderMutex);
        const qsizetype whole = m_pendingRender.size() / kFrameBytes * kFrameBytes;
        render = m_pendingRender.left(whole);
        m_pendingRender.remove(0, whole);
    }
    for (qsizetype at = 0; at < render.size(); at += kFrameBytes) {
        fillFrame(*m_frame, reinterpret_cast<const qint16 *>(render.constData() + at));
        m_processing->ProcessReverseStream(m_frame.get());
    }
    fillFrame(*m_frame, frame);
    m_processing->set_stream_delay_ms(delayMs);
    m_processing->ProcessStream(m_frame.get());
    std::memcpy(frame, m_frame->data_, kFrameBytes);
}
