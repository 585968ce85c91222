#include "SoundAnalysis.h"
#include "kits/rtc/RtcAudioProcessor.h"

#include <gtest/gtest.h>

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

} // namespace

// The far end speaks alone, then the near end alone: the far end's echo is
// taken out of what the microphone hears, the near end's voice stays.
class EchoPath : public ::testing::TestWithParam<int>
{
};

TEST_P(EchoPath, EchoIsCancelledAndTheNearVoiceKept)
{
    const int delayMs = GetParam();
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
    const QVector<float> echo = room(far, delayMs, 0.3);
    QVector<float> microphone(total);
    for (qsizetype i = 0; i < total; ++i)
        microphone[i] = echo[i] + nearVoice[i];

    RtcAudioProcessor processor;
    QByteArray farPcm = toPcm(far);
    QByteArray output = toPcm(microphone);
    for (qsizetype at = 0; at < total; at += kFrame) {
        processor.addRender(farPcm.mid(at * 2, kFrame * 2));
        processor.processCapture(reinterpret_cast<qint16 *>(output.data()) + at, delayMs);
    }
    const QVector<float> cleaned = fromPcm(output);

    // After 2 s to converge, over the rest of the far end's speech.
    const double erle = decibels(power(microphone, 2 * kRate, farSpeech.size())
                                 / power(cleaned, 2 * kRate, farSpeech.size()));
    EXPECT_GE(erle, 20.0) << "delay " << delayMs << " ms";

    const double kept = decibels(power(cleaned, nearFrom, total) / power(nearVoice, nearFrom, total));
    EXPECT_NEAR(kept, 0.0, 6.0) << "delay " << delayMs << " ms";
    // Noise suppression reshapes the voice a little; a removed or replaced
    // voice correlates near 0.
    EXPECT_GT(correlation(nearVoice, cleaned, nearFrom, total), 0.7) << "delay " << delayMs << " ms";
}

INSTANTIATE_TEST_SUITE_P(Delays, EchoPath, ::testing::Values(30, 60, 120));
