#include "kits/rtc/RtcJitterBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kSamplesPerMs = RtcJitterBuffer::kSampleRate / 1000;
// Lateness is measured against the least delay of this long.
constexpr qint64 kLeastDelayWindowMs = 2000;
// Lateness of this many recent packets (10 s of 20 ms packets) sets the target.
constexpr int kLatenessHistory = 500;
constexpr int kArrivalsPerTargetUpdate = 10;
// The target covers the 99th percentile of lateness and a little more.
constexpr double kLatenessQuantile = 0.99;
constexpr int kPacketAllowanceMs = 15;
// The level is steered only when its average is this far from the target.
constexpr double kToleranceMs = 10;
// Smoothing of the level over the reads (10 ms each).
constexpr double kSmoothing = 0.1;
// Beyond twice the target and this much, the oldest sound is dropped at once.
constexpr int kDropAboveMs = 100;
// A frame below this RMS is quiet enough to leave out or play twice.
constexpr double kQuietRms = 300;
// Pitch periods searched, and the cross-fade (and correlation) length.
constexpr int kMinLag = 40;  // 2.5 ms
constexpr int kMaxLag = 240; // 15 ms
constexpr int kFade = 80;    // 5 ms
// Reads between two time-scalings of loud sound: one pitch period at most
// every other read, so speech stays natural while catching up.
constexpr int kLoudCooldownReads = 1;

double fadeIn(int i)
{
    return (i + 0.5) / kFade;
}

} // namespace

void RtcJitterBuffer::push(const QByteArray &pcm, qint64 arrivalMs, qint64 sentMs)
{
    const auto samples = int(pcm.size() / 2);
    if (samples == 0)
        return;
    const qsizetype at = m_samples.size();
    m_samples.resize(at + samples);
    std::memcpy(m_samples.data() + at, pcm.constData(), size_t(samples) * 2);
    noteArrival(arrivalMs, sentMs);

    // A burst after a stall: what is far too old to be worth hearing goes,
    // cross-faded into what is kept.
    if (queuedMs() > 2 * m_targetMs + kDropAboveMs) {
        const qsizetype excess = m_samples.size() - qsizetype(m_targetMs) * kSamplesPerMs;
        for (int i = 0; i < kFade && excess + i < m_samples.size(); ++i)
            m_samples[excess + i] = qint16(std::lround(m_samples[i] * (1 - fadeIn(i)) + m_samples[excess + i] * fadeIn(i)));
        m_samples.remove(0, excess);
        m_smoothedMs = queuedMs();
    }
}

void RtcJitterBuffer::read(qint16 *out)
{
    if (!m_playing) {
        if (queuedMs() < m_targetMs) {
            std::memset(out, 0, kFrameSamples * 2);
            return;
        }
        m_playing = true;
        m_smoothedMs = queuedMs();
    }
    adjust();
    m_smoothedMs += kSmoothing * (queuedMs() - m_smoothedMs);
    const auto available = int(std::min<qsizetype>(m_samples.size(), kFrameSamples));
    std::memcpy(out, m_samples.constData(), size_t(available) * 2);
    std::memset(out + available, 0, size_t(kFrameSamples - available) * 2);
    m_samples.remove(0, available);
    if (available < kFrameSamples) {
        ++m_underruns;
        m_playing = false;
    }
}

void RtcJitterBuffer::noteArrival(qint64 arrivalMs, qint64 sentMs)
{
    const qint64 delay = arrivalMs - sentMs;
    while (!m_leastDelays.empty() && m_leastDelays.back().second >= delay)
        m_leastDelays.pop_back();
    m_leastDelays.emplace_back(arrivalMs, delay);
    while (m_leastDelays.front().first < arrivalMs - kLeastDelayWindowMs)
        m_leastDelays.pop_front();
    const qint64 leastDelay = m_leastDelays.front().second;
    const auto lateness = int(std::min<qint64>(delay - leastDelay, kMaxTargetMs + 1));
    // A stall no target rides out, and every packet it held back (sent before
    // its sound got through, however those then come in), are not what the
    // target should follow.
    if (lateness > kMaxTargetMs)
        m_stallHeldBackUntilMs = arrivalMs - leastDelay;
    if (m_stallHeldBackUntilMs && sentMs <= *m_stallHeldBackUntilMs)
        return;
    if (m_lateness.size() < kLatenessHistory)
        m_lateness.append(lateness);
    else
        m_lateness[m_latenessAt] = lateness;
    m_latenessAt = (m_latenessAt + 1) % kLatenessHistory;
    if (++m_arrivalsSinceTarget >= kArrivalsPerTargetUpdate) {
        m_arrivalsSinceTarget = 0;
        QList<int> sorted = m_lateness;
        const auto nth = sorted.begin() + qsizetype(double(sorted.size() - 1) * kLatenessQuantile);
        std::nth_element(sorted.begin(), nth, sorted.end());
        m_targetMs = std::clamp(*nth + kPacketAllowanceMs, kMinTargetMs, kMaxTargetMs);
    }
}

void RtcJitterBuffer::adjust()
{
    if (m_loudCooldown > 0)
        --m_loudCooldown;
    const double offset = m_smoothedMs - m_targetMs;
    if (std::abs(offset) <= kToleranceMs)
        return;
    const bool ahead = offset > 0;
    // A quiet frame is the cheapest to leave out or repeat: nobody hears it.
    if (m_samples.size() >= 2 * kFrameSamples && headIsQuiet()) {
        if (ahead)
            m_samples.remove(0, kFrameSamples);
        else
            m_samples.insert(0, kFrameSamples, qint16(0));
        m_smoothedMs += ahead ? -10 : 10;
        return;
    }
    if (m_loudCooldown > 0 || m_samples.size() < kMinLag + kFade + kFrameSamples)
        return;
    const int lag = bestPitchLag();
    if (ahead)
        removeSamples(lag);
    else
        repeatSamples(lag);
    m_smoothedMs += double(ahead ? -lag : lag) / kSamplesPerMs;
    m_loudCooldown = kLoudCooldownReads + 1;
}

bool RtcJitterBuffer::headIsQuiet() const
{
    double energy = 0;
    for (int i = 0; i < kFrameSamples; ++i)
        energy += double(m_samples[i]) * m_samples[i];
    return std::sqrt(energy / kFrameSamples) < kQuietRms;
}

// The shift (in samples) at which the sound best resembles itself: a whole
// number of pitch periods, so leaving it out or repeating it is barely heard.
int RtcJitterBuffer::bestPitchLag() const
{
    const int maxLag = int(std::min<qsizetype>(kMaxLag, m_samples.size() - kFade - kFrameSamples));
    const qint16 *x = m_samples.constData();
    double headEnergy = 0;
    for (int i = 0; i < kFade; ++i)
        headEnergy += double(x[i]) * x[i];
    int best = kMinLag;
    double bestScore = -2;
    for (int lag = kMinLag; lag <= maxLag; ++lag) {
        double cross = 0;
        double energy = 0;
        for (int i = 0; i < kFade; ++i) {
            cross += double(x[i]) * x[lag + i];
            energy += double(x[lag + i]) * x[lag + i];
        }
        const double score = cross / std::sqrt(headEnergy * energy + 1.0);
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Leaves out `lag` samples: the head fades into the sound `lag` further on.
void RtcJitterBuffer::removeSamples(int lag)
{
    for (int i = 0; i < kFade; ++i)
        m_samples[lag + i] = qint16(std::lround(m_samples[i] * (1 - fadeIn(i)) + m_samples[lag + i] * fadeIn(i)));
    m_samples.remove(0, lag);
}

// Plays `lag` samples twice: after them, the sound fades back to the head.
void RtcJitterBuffer::repeatSamples(int lag)
{
    QList<qint16> prefix(m_samples.constBegin(), m_samples.constBegin() + lag + kFade);
    for (int i = 0; i < kFade; ++i)
        prefix[lag + i] = qint16(std::lround(m_samples[lag + i] * (1 - fadeIn(i)) + m_samples[i] * fadeIn(i)));
    m_samples.remove(0, kFade);
    m_samples = prefix + m_samples;
}
