#include "kits/rtc/RtcAudioProcessor.h"

#include <webrtc/common.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <cstring>

namespace {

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
    // Low: when both sides speak at once, the student's voice loses about
    // 5 dB instead of 9 dB (moderate) or 17 dB (high), while the echo of the
    // far end speaking alone still goes more than 35 dB down.
    m_processing->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kLowSuppression);
    m_processing->echo_cancellation()->Enable(true);
    m_processing->noise_suppression()->set_level(webrtc::NoiseSuppression::kModerate);
    m_processing->noise_suppression()->Enable(true);
    m_processing->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
    m_processing->gain_control()->Enable(true);
    m_processing->high_pass_filter()->Enable(true);
}

RtcAudioProcessor::~RtcAudioProcessor() = default;

void RtcAudioProcessor::processCapture(qint16 *frame, const qint16 *played, int delayMs)
{
    fillFrame(*m_frame, played);
    m_processing->ProcessReverseStream(m_frame.get());
    fillFrame(*m_frame, frame);
    m_processing->set_stream_delay_ms(delayMs);
    m_processing->ProcessStream(m_frame.get());
    std::memcpy(frame, m_frame->data_, kFrameBytes);
}
