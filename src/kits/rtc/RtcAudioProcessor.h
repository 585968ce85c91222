#pragma once

#include <QByteArray>
#include <QMutex>

#include <memory>

namespace webrtc {
class AudioFrame;
class AudioProcessing;
}

// The microphone's clean-up in a lesson: echo cancellation against what the
// engine plays, moderate noise suppression and adaptive digital gain, on
// 10 ms frames of 16 kHz mono sound.
//
// The far end is expected as the engine hands it to the output, in pieces of
// any length and in real time; the microphone's sound in chunks of any
// length, each announced by takeCaptureChunk and then cut into frames.
//
// What is played (the far end) may be handed in from any thread; it waits in
// a bounded queue and is taken in by the capture side just before each
// microphone frame, so the processing itself runs on one thread only.
class RtcAudioProcessor
{
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kFrameSamples = kSampleRate / 100; // 10 ms
    static constexpr int kFrameBytes = kFrameSamples * 2;
    // Far-end sound kept waiting at most; older sound is dropped.
    static constexpr int kMaxPendingRenderMs = 1000;

    RtcAudioProcessor();
    ~RtcAudioProcessor();
    RtcAudioProcessor(const RtcAudioProcessor &) = delete;
    RtcAudioProcessor &operator=(const RtcAudioProcessor &) = delete;

    // Any thread: sound just handed to the output (any length).
    void addRender(const QByteArray &pcm);
    // The capture thread, before the frames of each microphone chunk: its
    // length, and the delay as for processCapture. Far-end sound waiting
    // longer than that delay was played while the microphone delivered
    // nothing (a lost chunk, a mute): its echo was never processed, and
    // handing it all in at once would put the canceller's far end out of
    // step with the microphone for seconds. Only the newest chunkMs of it is
    // kept, as much as waits between two chunks without a gap.
    void takeCaptureChunk(int chunkMs, int delayMs);
    // The capture thread: cleans one microphone frame of kFrameSamples in
    // place. `delayMs` is the time from a far-end sound being handed in to
    // its echo reaching this call.
    void processCapture(qint16 *frame, int delayMs);

private:
    std::unique_ptr<webrtc::AudioProcessing> m_processing;
    std::unique_ptr<webrtc::AudioFrame> m_frame;

    QMutex m_renderMutex;
    QByteArray m_pendingRender; // guarded by m_renderMutex
};
