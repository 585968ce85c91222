#pragma once

#include <QtGlobal>

#include <memory>

namespace webrtc {
class AudioFrame;
class AudioProcessing;
}

// The microphone's clean-up in a lesson: echo cancellation against what the
// engine plays, moderate noise suppression and adaptive digital gain, on
// 10 ms frames of 16 kHz mono sound. The far end comes with each microphone
// frame: the 10 ms handed to the output while that frame was recorded.
// One thread only.
class RtcAudioProcessor
{
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kFrameSamples = kSampleRate / 100; // 10 ms
    static constexpr int kFrameBytes = kFrameSamples * 2;

    RtcAudioProcessor();
    ~RtcAudioProcessor();
    RtcAudioProcessor(const RtcAudioProcessor &) = delete;
    RtcAudioProcessor &operator=(const RtcAudioProcessor &) = delete;

    // Cleans one microphone frame of kFrameSamples in place, after handing
    // the echo canceller `played`, kFrameSamples handed to the output while
    // that frame was recorded. `delayMs` is how much later than `played`
    // its echo reaches the microphone.
    void processCapture(qint16 *frame, const qint16 *played, int delayMs);

private:
    std::unique_ptr<webrtc::AudioProcessing> m_processing;
    std::unique_ptr<webrtc::AudioFrame> m_frame;
};
