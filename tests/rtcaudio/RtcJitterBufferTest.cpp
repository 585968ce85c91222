#include "SoundAnalysis.h"
#include "kits/rtc/RtcJitterBuffer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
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
            buffer.push(toPcm(tone(kToneHz, kAmplitude, kPacketSamples, qint64(next) * kPacketSamples)), ms,
                        qint64(next + 1) * kPacketMs);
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
        // What it held back comes in two pieces, the second 100 ms later.
        {"a 1 s stall at 10 s that ends in two pieces",
         [](int n) {
             const double sent = n * kPacketMs + kNetworkMs;
             return sent >= 10000 && sent < 11000 ? (sent < 10800 ? 11000.0 : 11100.0) : sent;
         },
         11100, 40, 40, 0},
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

namespace {

// When each packet arrives on a path with `networkMs` of steady delay plus
// extraMs(n) for packet n, in order (none overtakes another, as on one
// connection); the delays beyond the steady one come to `extra`.
std::function<double(int)> inOrder(double networkMs, std::function<double(int)> extraMs, QList<double> &extra)
{
    return [=, &extra, arrivals = std::make_shared<QList<double>>()](int n) {
        while (arrivals->size() <= n) {
            const auto m = int(arrivals->size());
            const double sent = m * kPacketMs + networkMs;
            arrivals->append(std::max(arrivals->isEmpty() ? 0.0 : arrivals->last(), sent + extraMs(m)));
            extra.append(arrivals->last() - sent);
        }
        return (*arrivals)[n];
    };
}

double percentile(QList<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.at(qsizetype(double(values.size() - 1) * fraction));
}

// Frames with a run of silence in them: the buffer had nothing to play.
int concealedFrames(const QVector<float> &played, qsizetype fromFrame)
{
    int concealed = 0;
    for (qsizetype at = fromFrame * RtcJitterBuffer::kFrameSamples; at < played.size(); at += RtcJitterBuffer::kFrameSamples) {
        int silentRun = 0;
        for (qsizetype i = at; i < at + RtcJitterBuffer::kFrameSamples && silentRun < 8; ++i)
            silentRun = std::abs(played[i]) < 1.0f ? silentRun + 1 : 0;
        concealed += silentRun >= 8 ? 1 : 0;
    }
    return concealed;
}

} // namespace

TEST(RtcJitterBuffer, DelayThatBuildsUpOverSeveralPacketsIsRiddenOutWithoutHoldingMoreThanItNeeds)
{
    constexpr double kNetworkMs = 35;
    constexpr int kSeconds = 110;
    constexpr qint64 kSettledMs = 5000;
    std::mt19937 random(11);
    std::exponential_distribution<double> exponential(1.0 / 10);
    struct Pattern
    {
        const char *name;
        std::function<double(int n)> extraMs;
    };
    const QList<Pattern> patterns{
        {"steady", [](int) { return 0.0; }},
        {"exponential jitter, mean 10 ms", [&](int) { return exponential(random); }},
        // The first five packets of each second 10, 20, ... 50 ms later.
        {"50 ms built up over 5 packets once a second", [](int n) { return n % 50 < 5 ? 10.0 * (n % 50 + 1) : 0.0; }},
        {"a 100 ms spike every 2 s", [](int n) { return n % 100 == 0 ? 100.0 : 0.0; }},
    };
    QStringList rows;
    bool allWithin = true;
    for (const Pattern &pattern : patterns) {
        QList<double> extra;
        const Path path{pattern.name, inOrder(kNetworkMs, pattern.extraMs, extra), kSettledMs, 0, 0, 0};
        const Playout playout = play(path, kSeconds);
        const qsizetype settled = kSettledMs / 10;
        const double p99 = percentile(extra.mid(kSettledMs / kPacketMs), 0.99);
        const int concealed = concealedFrames(playout.played, settled);
        const double concealedShare = double(concealed) / double(playout.queuedMs.size() - settled);
        // The sound held, second by second, at its most.
        double heldMs = 0;
        for (qsizetype from = settled; from + 100 <= playout.queuedMs.size(); from += 100)
            heldMs = std::max(heldMs, meanOver(playout.queuedMs, from, from + 100));
        const int maxTarget = *std::max_element(playout.targetMs.begin() + settled, playout.targetMs.end());
        const bool steady = p99 == 0;
        const bool within = concealedShare < 0.02 && (steady ? maxTarget == RtcJitterBuffer::kMinTargetMs && heldMs <= 50
                                                             : heldMs <= p99 + 30);
        allWithin = allWithin && within;
        rows << QStringLiteral("%1: p99 delay %2 ms, concealed %3 % (%4 frames), held at most %5 ms, target at most %6 ms%7")
                    .arg(QString::fromLatin1(pattern.name))
                    .arg(p99, 0, 'f', 0)
                    .arg(concealedShare * 100, 0, 'f', 2)
                    .arg(concealed)
                    .arg(heldMs, 0, 'f', 0)
                    .arg(maxTarget)
                    .arg(within ? QString() : QStringLiteral("  <-- too much"));
    }
    EXPECT_TRUE(allWithin) << rows.join(u'\n').toStdString();
    std::cout << rows.join(u'\n').toStdString() << std::endl;
}
