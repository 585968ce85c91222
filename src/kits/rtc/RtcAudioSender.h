#pragma once

#include "foundation/Threads.h"
#include "kits/rtc/RtcMicrophoneFrames.h"
#include "kits/rtc/wire/RtcOpusEncoder.h"

#include <QByteArray>
#include <QObject>

#include <atomic>

// The microphone's way to the relay in a lesson, off the main thread: the
// sound is cut into 10 ms frames, cleaned (echo, noise, gain) when processing
// is on, and encoded as numbered 20 ms Opus frames, which come back to the
// main thread as relay payloads.
class RtcAudioSender : public QObject
{
    Q_OBJECT

public:
    // Microphone chunks waiting at most; more are dropped (a stalled worker
    // must not pile up sound).
    static constexpr int kMaxPendingChunks = 50;

    explicit RtcAudioSender(bool processing, QObject *parent = nullptr);
    ~RtcAudioSender() override;

    // Main thread: sound from the microphone (any length), what the output
    // was handed while it was recorded (the echo reference, fed to the echo
    // canceller 10 ms by 10 ms in step with the microphone's frames), and how
    // much later than that played sound its echo reaches the microphone.
    void submit(const QByteArray &pcm, const QByteArray &played, int delayMs);

signals:
    // Main thread: one RtcOpusFrame payload.
    void frameReady(const QByteArray &payload);

private:
    void take(const QByteArray &pcm, const QByteArray &played, int delayMs);

    // Only touched on m_worker.
    RtcMicrophoneFrames m_frames;
    RtcOpusEncoder m_encoder;
    quint16 m_sequence = 0;

    std::atomic<int> m_queued{0};
    SerialQueue m_worker; // last: waits for its tasks before the rest goes
};
