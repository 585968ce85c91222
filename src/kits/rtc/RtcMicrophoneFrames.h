#pragma once

#include <QByteArray>

#include <memory>

class RtcAudioProcessor;

// The microphone's sound cut into 20 ms frames for the encoder. With
// processing on, each 10 ms of it is cleaned (echo, noise, gain) right after
// the echo canceller was handed the 10 ms that played while it was recorded.
// One thread only.
class RtcMicrophoneFrames
{
public:
    static constexpr int kFrameMs = 20;

    explicit RtcMicrophoneFrames(bool processing);
    ~RtcMicrophoneFrames();
    RtcMicrophoneFrames(const RtcMicrophoneFrames &) = delete;
    RtcMicrophoneFrames &operator=(const RtcMicrophoneFrames &) = delete;

    // Sound from the microphone (any length), what the output was handed
    // while it was recorded, and how much later than that played sound its
    // echo reaches the microphone. Answers the frames now complete, one
    // after the other; the rest waits for the next chunk.
    QByteArray take(const QByteArray &pcm, const QByteArray &played, int delayMs);

private:
    void processFrame(qint16 *frame, int delayMs);

    std::unique_ptr<RtcAudioProcessor> m_processor;
    QByteArray m_pending;
    QByteArray m_pendingPlayed;
};
