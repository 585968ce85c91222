#include "SoundAnalysis.h"
#include "kits/rtc/RtcJitterBuffer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace SoundAnalysis;

namespace {

constexpr int kPacketMs = 20;
constexpr int kPacketSamples = kPacketMs * kRate / 1000;
constexpr double kToneHz = 440.0;
constexpr double kAmplitude = 0.3 * 32767;

struct Path
{
    const char *name;
    // When packet n arrives, in ms of the player's clock.
    std::function<double(int n)> arrival;
    // Sound is not expected to be steady before this (ms).
    qint64 settledFromMs;
    int minTargetMs;
    int maxTargetMs;
    // Reads after settling that may run dry.
    int allowedUnderruns;
};

struct Playout
{
    QVector<float> played;
    QList<int> queuedMs;  // before each read
    QList<int> targetMs;  // at each read
    int underrunsAfterSettling = 0;
};

// Plays a member's steady 440 Hz tone for `seconds` on the player's clock,
// the packets arriving as `path` says, reading every 10 ms.
Playout play(const Path &path, int seconds)
{
    RtcJitterBuffer buffer;
    Playout result;
    int next = 0;
    for (qint64 ms = 0; ms < qint64(seconds) * 1000; ++ms) {
        while (path.arrival(next) <= double(ms)) {
            buffer.push(toPcm(tone(kToneHz, kAmplitude, kPacketSamples, qint64(next) * kPacketSamples)), ms);
            ++next;
        }
        if (ms % 10 != 0)
            continue;
        result.queuedMs.append(buffer.queuedMs());
        result.targetMs.append(buffer.targetMs());
        const int before = buffer.underruns();
        qint16 frame[RtcJitterBuffer::kFrameSamples];
        buffer.read(frame);
        if (ms >= path.settledFromMs)
            result.underrunsAfterSettling += buffer.underruns() - before;
        for (qint16 sample : frame)
            result.played.append(sample);
    }
    return result;
}

double meanOver(const QList<int> &values, qsizetype from, qsizetype to)
{
    double sum = 0;
    for (qsizetype i = from; i < to; ++i)
        sum += values[i];
    return sum / double(to - from);
}

} // namespace

TEST(RtcJitterBuffer, QueuedSoundSettlesAtATargetThatFollowsTheJitterAndNeverGrows)
{
    constexpr double kNetworkMs = 35;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(0, 60);
    QList<double> jittered{kNetworkMs};
    const QList<Path> paths{
        {"steady", [](int n) { return n * kPacketMs + kNetworkMs; }, 5000, 40, 40, 0},
        {"jitter of up to 60 ms",
         [&](int n) {
             // Each packet is late by its own amount, but none overtakes another.
             while (jittered.size() <= n)
                 jittered.append(std::max(jittered.last(), jittered.size() * kPacketMs + kNetworkMs + jitter(random)));
             return jittered[n];
         },
         5000, 45, 100, 10},
        {"a 1 s stall at 10 s",
         [](int n) {
             const double sent = n * kPacketMs + kNetworkMs;
             return sent >= 10000 && sent < 11000 ? 11000.0 : sent;
         },
         11000, 40, 40, 0},
        {"a sender whose clock runs 0.2 % fast", [](int n) { return n * kPacketMs / 1.002 + kNetworkMs; }, 5000, 40, 40, 0},
        {"a sender whose clock runs 0.2 % slow", [](int n) { return n * kPacketMs / 0.998 + kNetworkMs; }, 5000, 40, 40, 0},
    };
    constexpr int kSeconds = 180;
    const float slope = float(kAmplitude * 2 * M_PI * kToneHz / kRate);
    for (const Path &path : paths) {
        SCOPED_TRACE(path.name);
        const Playout playout = play(path, kSeconds);
        const qsizetype settled = path.settledFromMs / 10;
        EXPECT_LE(playout.underrunsAfterSettling, path.allowedUnderruns);
        // Within 5 s of settling, and over every second after, the sound
        // waiting stays at the target: the delay does not stick.
        QStringList offTarget;
        for (qsizetype from = settled + 500; from + 100 <= playout.queuedMs.size(); from += 100) {
            const int target = playout.targetMs[from + 99];
            const double queued = meanOver(playout.queuedMs, from, from + 100);
            if (target < path.minTargetMs || target > path.maxTargetMs || std::abs(queued - target) > 15.0)
                offTarget << QStringLiteral("s%1: %2 ms queued, target %3").arg(from / 100).arg(queued).arg(target);
        }
        EXPECT_TRUE(offTarget.isEmpty()) << offTarget.mid(0, 5).join(u'\n').toStdString();
        const qsizetype lastMinute = playout.queuedMs.size() - 6000;
        EXPECT_LE(*std::max_element(playout.queuedMs.begin() + lastMinute, playout.queuedMs.end()),
                  path.maxTargetMs + 2 * kPacketMs + 20);
        // Catching up and slowing down leave no click in the tone.
        if (path.allowedUnderruns == 0)
            EXPECT_LT(largestStep(playout.played, (settled + 10) * RtcJitterBuffer::kFrameSamples, playout.played.size()),
                      1.5f * slope);
    }
}
