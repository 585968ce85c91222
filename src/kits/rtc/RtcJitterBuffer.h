#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// One remote member's decoded sound waiting to be played, 16 kHz mono, read
// in 10 ms frames. It holds just enough to ride out the jitter measured in
// the arrival of the member's packets, and no more:
// - the target follows the 95th percentile of how much later than its
//   predecessor's length each packet arrived, over the last few seconds (a
//   single long stall counts once, so it does not raise the target for long);
// - above the target the sound is played faster: a quiet frame is left out
//   whole, else one pitch period is taken out with a cross-fade; below it, a
//   quiet frame or a pitch period is played twice. This also absorbs the
//   drift between the sender's clock and the output's;
// - far above the target (after a stall, when a burst arrives at once) the
//   oldest sound is dropped outright, so the delay never stays long;
// - when it runs dry it plays silence and starts again once the target is
//   buffered. Missing packets were already filled in by the decoder.
// Not thread-safe: one thread pushes and reads. Times come from the caller.
class RtcJitterBuffer
{
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kFrameSamples = kSampleRate / 100; // one read: 10 ms
    static constexpr int kMinTargetMs = 40;
    static constexpr int kMaxTargetMs = 400;

    // The sound of one packet (16-bit samples) that arrived at `arrivalMs`.
    void push(const QByteArray &pcm, qint64 arrivalMs);
    // The next 10 ms to play, kFrameSamples samples.
    void read(qint16 *out);

    int targetMs() const { return m_targetMs; }
    // Sound waiting, in ms.
    int queuedMs() const { return int(m_samples.size() * 1000 / kSampleRate); }
    // Reads that found too little sound (silence or part silence played).
    int underruns() const { return m_underruns; }

private:
    void noteArrival(int samples, qint64 arrivalMs);
    void adjust();
    bool headIsQuiet() const;
    int bestPitchLag() const;
    void removeSamples(int lag);
    void repeatSamples(int lag);

    QList<qint16> m_samples;
    bool m_playing = false;
    int m_targetMs = kMinTargetMs;
    int m_underruns = 0;

    // Arrival: the last packet's time and length, and the recent lateness
    // (ms later than the previous packet's length), a ring.
    std::optional<qint64> m_lastArrivalMs;
    int m_lastPacketMs = 0;
    QList<int> m_lateness;
    qsizetype m_latenessAt = 0;
    int m_arrivalsSinceTarget = 0;

    // The queued level, smoothed over the reads (ms, exponential average),
    // and reads left before the next loud frame may be time-scaled.
    double m_smoothedMs = 0;
    int m_loudCooldown = 0;
};
