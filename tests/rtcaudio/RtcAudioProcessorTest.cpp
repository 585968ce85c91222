#include "SoundAnalysis.h"
#include "kits/rtc/RtcAudioProcessor.h"
#include "kits/rtc/RtcMicrophoneFrames.h"
#include "kits/rtc/RtcPlayedSound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iostream>

using namespace SoundAnalysis;

namespace {

constexpr int kFrame = RtcAudioProcessor::kFrameSamples;

QVector<float> projectSpeech(const char *name)
{
    return readWav(QStringLiteral(VANTIKO_SOURCE_DIR "/resources/sounds/") + QLatin1String(name));
}

// Another voice: the same kind of speech read faster and higher.
QVector<float> higherVoice(const QVector<float> &speech, double factor)
{
    QVector<float> out(qsizetype(speech.size() / factor));
    for (qsizetype i = 0; i < out.size(); ++i) {
        const double at = double(i) * factor;
        const auto left = qsizetype(at);
        const double part = at - double(left);
        const float right = left + 1 < speech.size() ? speech[left + 1] : 0.0f;
        out[i] = float(speech[left] * (1 - part) + right * part);
    }
    return out;
}

// A room between the speaker and the microphone: the sound arrives after a
// delay, smeared by a few reflections and much quieter.
QVector<float> room(const QVector<float> &played, int delayMs, double gain)
{
    const int delay = delayMs * kRate / 1000;
    const QList<QPair<int, double>> reflections{{0, 1.0}, {23, 0.5}, {61, -0.3}, {140, 0.2}, {310, 0.1}};
    QVector<float> out(played.size(), 0.0f);
    for (qsizetype i = 0; i < played.size(); ++i) {
        double sum = 0;
        for (const auto &[lag, weight] : reflections) {
            const qsizetype from = i - delay - lag;
            if (from >= 0)
                sum += weight * played[from];
        }
        out[i] = float(gain * sum);
    }
    return out;
}

// The near end's voice within [from, to) is best matched by the output at some
// small lag; answers that correlation.
double correlation(const QVector<float> &a, const QVector<float> &b, qsizetype from, qsizetype to)
{
    double best = 0;
    for (int lag = -160; lag <= 160; lag += 2) {
        double ab = 0, aa = 0, bb = 0;
        for (qsizetype i = from; i < to; ++i) {
            const qsizetype j = i + lag;
            if (j < 0 || j >= b.size())
                continue;
            ab += double(a[i]) * b[j];
            aa += double(a[i]) * a[i];
            bb += double(b[j]) * b[j];
        }
        if (aa > 0 && bb > 0)
            best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}


// Far-end speech for `seconds`: the project's prompt over and over.
QVector<float> farTalk(int seconds)
{
    const QVector<float> speech = projectSpeech("micphone_test.wav");
    QVector<float> out(qsizetype(seconds) * kRate);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = speech[i % speech.size()];
    return out;
}

// How the engine hands sound to the echo canceller. The playout keeps the
// output filled to outputMs, handing it the far end every farBurstMs and
// keeping a copy of each piece as played sound; the microphone delivers
// chunks of chunkMs, each sent with as much of the played sound and the
// delay the engine derives from the output's fill at that moment.
struct EngineFeed
{
    int outputMs = 100;
    int farBurstMs = 40;
    int chunkMs = 40;
};

void PrintTo(const EngineFeed &feed, std::ostream *out)
{
    *out << "output " << feed.outputMs << " ms, far end in " << feed.farBurstMs << " ms, microphone in "
         << feed.chunkMs << " ms";
}

QVector<float> sum(const QVector<float> &a, const QVector<float> &b)
{
    QVector<float> out(a.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        out[i] = a[i] + b.value(i);
    return out;
}

// The output as the playout keeps it, in 10 ms steps.
class Playout
{
public:
    Playout(const QVector<float> &far, const EngineFeed &feed)
        : m_far(far)
        , m_feed(feed)
    {
    }

    // One step: the output plays 10 ms (answered; silence when it holds
    // none), then is filled up when it is the playout's turn; `handed` is
    // what it was handed.
    QVector<float> step(qsizetype step, QVector<float> &handed)
    {
        const QVector<float> playing = m_output.isEmpty() ? QVector<float>(kFrame, 0.0f) : m_output.takeFirst();
        handed.clear();
        if (step % (m_feed.farBurstMs / 10) == 0) {
            while (m_output.size() < m_feed.outputMs / 10 && m_farAt + kFrame <= m_far.size()) {
                m_output.append(m_far.mid(m_farAt, kFrame));
                handed += m_output.last();
                m_farAt += kFrame;
            }
        }
        return playing;
    }

    int heldMs() const { return int(m_output.size()) * 10; }

private:
    const QVector<float> &m_far;
    const EngineFeed m_feed;
    QList<QVector<float>> m_output; // 10 ms pieces
    qsizetype m_farAt = 0;
};

// What the microphone hears of the far end played that way: the speaker
// through the room, `gain` times as loud.
QVector<float> echoOf(const QVector<float> &far, const EngineFeed &feed, double gain)
{
    Playout playout(far, feed);
    QVector<float> speaker, handed;
    for (qsizetype step = 0; step < far.size() / kFrame; ++step)
        speaker += playout.step(step, handed);
    return room(speaker, 10, gain);
}

// How a lost stretch of microphone sound came about.
enum class Gap {
    Lost, // the chunks never arrived
    Mute, // the microphone was closed, which empties the played sound when it opens
};

// What the engine sends of `microphone` while it plays `far`, in 10 ms
// steps: each microphone chunk goes with its share of the played sound and
// the engine's delay into the microphone's frames. The
// microphone delivers nothing while `microphoneOff` says so for a step; that
// sound is lost, and silence stands for it in what is returned.
QVector<float> sendLikeTheEngine(const QVector<float> &far, const QVector<float> &microphone, const EngineFeed &feed,
                                 const std::function<bool(qsizetype step)> &microphoneOff = {}, Gap gap = Gap::Lost)
{
    Playout playout(far, feed);
    RtcPlayedSound played;
    RtcMicrophoneFrames frames(true);
    QByteArray sent(far.size() * 2, '\0');
    QVector<float> handed;
    QByteArray chunk;
    qsizetype sentAt = 0; // where the next frame sent belongs
    bool wasOff = false;
    for (qsizetype step = 0; step < far.size() / kFrame; ++step) {
        playout.step(step, handed);
        played.append(toPcm(handed));
        const bool off = microphoneOff && microphoneOff(step);
        if (off) {
            chunk.clear();
            wasOff = true;
            continue;
        }
        if (wasOff) {
            wasOff = false;
            sentAt = step * kFrame;
            if (gap == Gap::Mute)
                played.clear();
        }
        chunk += toPcm(microphone.mid(step * kFrame, kFrame));
        if (chunk.size() < qsizetype(feed.chunkMs) * RtcPlayedSound::kBytesPerMs)
            continue;
        const RtcPlayedSound::Taken taken = played.take(chunk.size(), (step + 1) * 10);
        const QByteArray cleaned = frames.take(chunk, taken.pcm, taken.echoDelayMs(playout.heldMs()));
        std::memcpy(sent.data() + sentAt * 2, cleaned.constData(), cleaned.size());
        sentAt += cleaned.size() / 2;
        chunk.clear();
    }
    return fromPcm(sent);
}

// How far the echo heard in [from, to) was brought down in what was sent.
double echoReduction(const QVector<float> &echo, const QVector<float> &sent, qsizetype from, qsizetype to)
{
    return decibels(power(echo, from, to) / power(sent, from, to));
}

} // namespace

// The far end speaks alone, then the near end alone: the far end's echo is
// taken out of what the microphone hears, the near end's voice stays.
class EchoPath : public ::testing::TestWithParam<EngineFeed>
{
};

TEST_P(EchoPath, EchoIsCancelledAndTheNearVoiceKept)
{
    const EngineFeed &feed = GetParam();
    const QVector<float> farSpeech = projectSpeech("micphone_test.wav");
    const QVector<float> nearSpeech = higherVoice(projectSpeech("camera_test.wav"), 1.25);
    ASSERT_GT(farSpeech.size(), 8 * kRate);
    ASSERT_GT(nearSpeech.size(), 3 * kRate);

    // Far end for its whole length; the near end once the echo has died away,
    // at about the level the gain control aims for, so that a change of its
    // level is the other stages' doing.
    const qsizetype nearFrom = farSpeech.size() + kRate / 2;
    const qsizetype total = (nearFrom + nearSpeech.size()) / kFrame * kFrame;
    QVector<float> far(total, 0.0f);
    std::copy(farSpeech.begin(), farSpeech.end(), far.begin());
    QVector<float> nearVoice(total, 0.0f);
    std::copy(nearSpeech.begin(), nearSpeech.begin() + (total - nearFrom), nearVoice.begin() + nearFrom);
    const QVector<float> echo = echoOf(far, feed, 0.3);

    const QVector<float> cleaned = sendLikeTheEngine(far, sum(echo, nearVoice), feed);

    // After 2 s to converge, each second of the far end's speech.
    const double meanEcho = power(echo, 0, farSpeech.size());
    for (qsizetype from = 2 * kRate; from + kRate <= farSpeech.size(); from += kRate) {
        if (power(echo, from, from + kRate) > meanEcho / 100)
            EXPECT_GE(echoReduction(echo, cleaned, from, from + kRate), 25.0) << "at " << from / kRate << " s";
    }

    const double kept = decibels(power(cleaned, nearFrom, total) / power(nearVoice, nearFrom, total));
    EXPECT_NEAR(kept, 0.0, 6.0);
    // Noise suppression reshapes the voice a little; a removed or replaced
    // voice correlates near 0.
    EXPECT_GT(correlation(nearVoice, cleaned, nearFrom, total), 0.7);
}

INSTANTIATE_TEST_SUITE_P(Feeds, EchoPath,
                         ::testing::Values(EngineFeed{100, 40, 40}, EngineFeed{60, 10, 20}, EngineFeed{100, 20, 100}, EngineFeed{80, 10, 40}));

// Both speak at once, the echo about as loud as the student's voice: the
// voice goes out nearly as loud as when the student speaks alone.
TEST(EchoPath, DoubleTalkKeepsTheNearVoice)
{
    const EngineFeed feed;
    const QVector<float> far = farTalk(12);
    const QVector<float> speech = higherVoice(projectSpeech("camera_test.wav"), 1.25);
    // The far end alone for 4 s, for the canceller to converge; then both.
    const qsizetype nearFrom = 4 * kRate;
    QVector<float> nearVoice(far.size(), 0.0f);
    std::copy(speech.begin(), speech.begin() + std::min(speech.size(), far.size() - nearFrom),
              nearVoice.begin() + nearFrom);
    const QVector<float> unitEcho = echoOf(far, feed, 1.0);
    const double echoGain = std::sqrt(power(nearVoice, nearFrom, far.size()) / power(unitEcho, nearFrom, far.size()));
    const QVector<float> echo = echoOf(far, feed, echoGain);

    const QVector<float> doubleTalk = sendLikeTheEngine(far, sum(echo, nearVoice), feed);
    const QVector<float> silence(far.size(), 0.0f);
    const QVector<float> nearAlone = sendLikeTheEngine(silence, nearVoice, feed);

    // Over the 10 ms frames in which the student speaks, how much lower the
    // voice went out during double talk.
    const qsizetype frames = far.size() / kFrame;
    double loudest = 0;
    for (qsizetype f = nearFrom / kFrame; f < frames; ++f)
        loudest = std::max(loudest, power(nearVoice, f * kFrame, (f + 1) * kFrame));
    int spoken = 0, tenDbDown = 0;
    double lossSum = 0;
    for (qsizetype f = nearFrom / kFrame; f < frames; ++f) {
        if (power(nearVoice, f * kFrame, (f + 1) * kFrame) < loudest / 1000)
            continue;
        const double loss = decibels(power(nearAlone, f * kFrame, (f + 1) * kFrame)
                                     / std::max(power(doubleTalk, f * kFrame, (f + 1) * kFrame), 1e-3));
        ++spoken;
        lossSum += loss;
        tenDbDown += loss > 10;
    }
    ASSERT_GT(spoken, 300);
    const double meanLoss = lossSum / spoken;
    std::cout << "double talk: the voice " << meanLoss << " dB down on average, " << tenDbDown << " of " << spoken
              << " frames more than 10 dB down" << std::endl;
    EXPECT_LE(meanLoss, 7.0);
    EXPECT_LE(tenDbDown, spoken * 3 / 10);
}

// The microphone delivers nothing for a while (lost chunks, a mute) while
// the far end goes on: once it is back, so is the echo cancellation.
class CaptureGap : public ::testing::TestWithParam<std::tuple<int, Gap>>
{
};

TEST_P(CaptureGap, EchoIsCancelledAgainSoonAfter)
{
    const auto [gapSeconds, gap] = GetParam();
    const EngineFeed feed;
    const QVector<float> far = farTalk(6 + gapSeconds + 4);
    const QVector<float> echo = echoOf(far, feed, 0.3);
    const qsizetype gapFrom = 6 * 100, gapTo = (6 + gapSeconds) * 100; // 10 ms steps

    const QVector<float> sent = sendLikeTheEngine(
        far, echo, feed, [&](qsizetype step) { return step >= gapFrom && step < gapTo; }, gap);

    const qsizetype back = gapTo * kFrame;
    const double before = echoReduction(echo, sent, 2 * kRate, gapFrom * kFrame);
    const double after = echoReduction(echo, sent, back + kRate / 4, back + 3 * kRate);
    std::cout << "echo " << before << " dB down before the gap, " << after << " dB in the 3 s after" << std::endl;
    EXPECT_GE(before, 25.0);
    EXPECT_GE(after, 20.0);
}

INSTANTIATE_TEST_SUITE_P(Seconds, CaptureGap,
                         ::testing::Values(std::tuple{1, Gap::Lost}, std::tuple{3, Gap::Lost}, std::tuple{8, Gap::Lost},
                                           std::tuple{3, Gap::Mute}));
