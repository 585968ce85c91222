#pragma once

#include <QByteArray>
#include <QList>

#include <deque>
#include <optional>
#include <utility>

// One remote member's decoded sound waiting to be played, 16 kHz mono, read
// in 10 ms frames. It holds just enough to ride out the jitter measured in
// the arrival of the member's packets, and no more:
// - each packet's delay is measured against the sender's timeline: how much
//   later it arrived than the least delay of the last two seconds. Delay that
//   builds up over several packets thus counts in full, while a steady drift
//   between the two clocks stays near zero;
// - the target covers the 99th percentile of that delay over the last ten
//   seconds and 15 ms more. A stall that no target could ride out (with the
//   packets it held back, sent before the sound got through again) is left
//   out, so it does not raise the target;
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

    // The sound of one packet (16-bit samples) that arrived at `arrivalMs`
    // and ends at `sentMs` on the sender's timeline.
    void push(const QByteArray &pcm, qint64 arrivalMs, qint64 sentMs);
    // The next 10 ms to play, kFrameSamples samples.
    void read(qint16 *out);

    int targetMs() const { return m_targetMs; }
    // Sound waiting, in ms.
    int queuedMs() const { return int(m_samples.size() * 1000 / kSampleRate); }
    // Reads that found too little sound (silence or part silence played).
    int underruns() const { return m_underruns; }

private:
    void noteArrival(qint64 arrivalMs, qint64 sentMs);
    void adjust();
    bool headIsQuiet() const;
    int bestPitchLag() const;
    void removeSamples(int lag);
    void repeatSamples(int lag);

    QList<qint16> m_samples;
    bool m_playing = false;
    int m_targetMs = kMinTargetMs;
    int m_underruns = 0;

    // Arrival: the delays (arrival less sender time) of the last two seconds
    // that may still be the least, by arrival, rising; the recent lateness
    // (ms beyond that least delay), a ring; and the sender's time up to which
    // the last stall held packets back.
    std::deque<std::pair<qint64, qint64>> m_leastDelays;
    QList<int> m_lateness;
    qsizetype m_latenessAt = 0;
    int m_arrivalsSinceTarget = 0;
    std::optional<qint64> m_stallHeldBackUntilMs;

    // The queued level, smoothed over the reads (ms, exponential average),
    // and reads left before the next loud frame may be time-scaled.
    double m_smoothedMs = 0;
    int m_loudCooldown = 0;
};
