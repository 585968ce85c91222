#include "kits/rtc/RtcJitterBuffer.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

// One member's jitter buffer over 110 s on a simulated clock, a 440 Hz tone
// in 20 ms packets arriving in order with 35 ms of steady delay plus what
// the pattern adds: the share of frames played from 5 s on that ran dry, the
// sound held on average, and the highest target.
namespace {

constexpr int kPacketMs = 20;
constexpr int kPacketSamples = RtcJitterBuffer::kSampleRate * kPacketMs / 1000;
constexpr int kSeconds = 110;
constexpr int kSettledMs = 5000;

QByteArray tonePacket(int n)
{
    QByteArray pcm(kPacketSamples * 2, '\0');
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < kPacketSamples; ++i)
        samples[i] = qint16(std::lround(9830 * std::sin(2 * M_PI * 440.0 * double(n * kPacketSamples + i) / RtcJitterBuffer::kSampleRate)));
    return pcm;
}

std::function<double(int)> pattern(int index)
{
    auto random = std::make_shared<std::mt19937>(11);
    auto exponential = std::make_shared<std::exponential_distribution<double>>(1.0 / 10);
    switch (index) {
    case 1:
        return [=](int) { return (*exponential)(*random); };
    case 2:
        return [](int n) { return n % 50 < 5 ? 10.0 * (n % 50 + 1) : 0.0; };
    case 3:
        return [](int n) { return n % 100 == 0 ? 100.0 : 0.0; };
    default:
        return [](int) { return 0.0; };
    }
}

void BM_JitterBufferUnderAPattern(benchmark::State &state)
{
    const QList<QByteArray> packets = [] {
        QList<QByteArray> tone;
        for (int n = 0; n < 100; ++n)
            tone.append(tonePacket(n)); // 2 s, a whole number of periods
        return tone;
    }();
    for (auto _ : state) {
        const std::function<double(int)> extraMs = pattern(int(state.range(0)));
        RtcJitterBuffer buffer;
        double nextArrival = 35 + extraMs(0);
        int next = 0;
        qint64 dryFrames = 0;
        qint64 frames = 0;
        double heldMs = 0;
        int highestTarget = 0;
        for (qint64 ms = 0; ms < kSeconds * 1000; ms += 10) {
            while (nextArrival <= double(ms)) {
                buffer.push(packets.at(next % packets.size()), ms, qint64(next + 1) * kPacketMs);
                ++next;
                nextArrival = std::max(nextArrival, next * kPacketMs + 35 + extraMs(next));
            }
            const int queued = buffer.queuedMs();
            qint16 frame[RtcJitterBuffer::kFrameSamples];
            buffer.read(frame);
            if (ms < kSettledMs)
                continue;
            // Ran dry: a run of silence in what was played.
            int silentRun = 0;
            for (qint16 sample : frame)
                silentRun = silentRun >= 8 ? silentRun : (std::abs(sample) < 1 ? silentRun + 1 : 0);
            dryFrames += silentRun >= 8 ? 1 : 0;
            ++frames;
            heldMs += queued;
            highestTarget = std::max(highestTarget, buffer.targetMs());
        }
        state.counters["dry_percent"] = 100.0 * double(dryFrames) / double(frames);
        state.counters["held_ms"] = heldMs / double(frames);
        state.counters["target_max_ms"] = highestTarget;
    }
}
// 0 steady, 1 exponential jitter (mean 10 ms), 2 50 ms built up over 5
// packets once a second, 3 a 100 ms spike every 2 s.
BENCHMARK(BM_JitterBufferUnderAPattern)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
