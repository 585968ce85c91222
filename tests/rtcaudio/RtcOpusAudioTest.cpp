/*
 * Checks that Opus frames of a steady 440 Hz tone, made by `toneFrames`, come back through
 * `RtcAudioReceiver` at the right length, level and pitch. It also checks that a missing frame is
 * filled smoothly, that sequence numbers decide what plays, that unreadable or non-audio payloads
 * give nothing, and that `RtcRemoteVoice` limits how fast it decodes a burst. `receiveAll` feeds
 * frames in order to one receiver and turns the joined PCM into floats for the `SoundAnalysis`
 * measures.
 */
#include "SoundAnalysis.h"
#include "kits/rtc/RtcAudioReceiver.h"
#include "kits/rtc/RtcRemoteVoice.h"
#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcOpusEncoder.h"
#include "kits/rtc/wire/RtcOpusFrame.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SoundAnalysis;

namespace {

constexpr int kFrame = RtcOpusEncoder::kFrameSamples;
constexpr double kToneHz = 440.0;
constexpr double kAmplitude = 0.3 * 32767;

// Numbered Opus frames of a steady tone, as a sender puts them on the relay.
QList<QByteArray> toneFrames(int count, quint16 firstSequence = 0)
{
    // One encoder serves the whole run, so the frames form one continuous stream rather than
    // separate starts.
    RtcOpusEncoder encoder;
    QList<QByteArray> frames;
    for (int i = 0; i < count; ++i) {
        // The start offset `i * kFrame` carries the tone's phase on, so no frame boundary holds a
        // jump.
        const QByteArray pcm = toPcm(tone(kToneHz, kAmplitude, kFrame, qint64(i) * kFrame));
        // The sequence wraps as a quint16: from 65000, index 536 gives 65536, which is 0.
        frames.append(RtcOpusFrame{quint16(firstSequence + i),
                                   encoder.encode(reinterpret_cast<const qint16 *>(pcm.constData()))}.encode());
    }
    return frames;
}

// A call may return nothing, or more than one frame's worth when it fills a gap; the pieces are
// joined in arrival order.
QVector<float> receiveAll(RtcAudioReceiver &receiver, const QList<QByteArray> &frames)
{
    QByteArray pcm;
    for (const QByteArray &frame : frames)
        pcm += receiver.receive(RtcMediaPacket::OpusAudio, frame);
    return fromPcm(pcm);
}

} // namespace

TEST(RtcOpusAudio, ToneKeepsItsLevelAndPitchAtAboutATenthOfTheBitrate)
{
    const QList<QByteArray> frames = toneFrames(100);
    qsizetype bytes = 0;
    for (const QByteArray &frame : frames)
        bytes += frame.size();
    // 100 frames of 20 ms make 2 s, so bytes × 8 / 2000 ms gives kbit/s.
    EXPECT_LE(bytes * 8 / 2000.0, 32.0) << "kbit/s over 2 s";

    RtcAudioReceiver receiver;
    const QVector<float> sound = receiveAll(receiver, frames);
    ASSERT_EQ(sound.size(), 100 * kFrame);
    // Skips the first half second, where the decoder may still settle, and measures the next whole
    // second.
    const QVector<float> steady = sound.mid(kRate / 2, kRate);
    EXPECT_NEAR(peakFrequency(steady, 400, 480), kToneHz, 5.0);
    // A sine of amplitude A has power A²/2, so 0 dB against it means the level is kept.
    EXPECT_NEAR(decibels(powerAt(steady, kToneHz) / (kAmplitude * kAmplitude / 2)), 0.0, 1.5);
}

TEST(RtcOpusAudio, AMissingFrameIsFilledWithoutAClick)
{
    QList<QByteArray> frames = toneFrames(60);
    // Leaves 59 frames and a sequence gap of exactly one.
    frames.removeAt(30);
    RtcAudioReceiver receiver;
    const QVector<float> sound = receiveAll(receiver, frames);
    ASSERT_EQ(sound.size(), 60 * kFrame) << "the missing 20 ms are filled";

    // A steady tone never steps further than its slope allows; silence in
    // place of the frame would jump by the whole amplitude at both ends.
    const float slope = float(kAmplitude * 2 * M_PI * kToneHz / kRate);
    // Frames 20 to 40 cover the filled slot at 30 and both joins around it.
    EXPECT_LT(largestStep(sound, 20 * kFrame, 40 * kFrame), 1.5f * slope);
    // The slot of frame 30 now holds filled sound, which must be within 3 dB of the tone.
    const double filled = power(sound, 30 * kFrame, 31 * kFrame);
    EXPECT_NEAR(decibels(filled / (kAmplitude * kAmplitude / 2)), 0.0, 3.0);
}

TEST(RtcOpusAudio, FramesPlayInSequenceOrder)
{
    const QList<QByteArray> frames = toneFrames(600, 65000); // wraps at 536
    struct Case
    {
        const char *what;
        QList<int> order; // indexes into frames
        int playedFrames;
    };
    // In the late case, 12 after 13 is dropped and the second 13 too, leaving 5. A gap from 11 to
    // 14 gets two filled frames, making 6. From 11 to 40 nothing is filled, leaving 4. After 301,
    // sequence 0 starts again, so all 5 play.
    const QList<Case> cases{
        {"in order across the wrap", {530, 531, 532, 533, 534, 535, 536, 537, 538}, 9},
        {"a late and a repeated frame are dropped", {10, 11, 13, 12, 13, 14}, 5},
        {"a gap of two is filled", {10, 11, 14, 15}, 6},
        {"a long gap is not filled", {10, 11, 40, 41}, 4},
        {"a sender that starts again is followed", {300, 301, 0, 1, 2}, 5},
    };
    for (const Case &c : cases) {
        RtcAudioReceiver receiver;
        QList<QByteArray> arriving;
        for (int index : c.order)
            arriving.append(frames.at(index));
        EXPECT_EQ(receiveAll(receiver, arriving).size(), c.playedFrames * kFrame) << c.what;
    }
}

TEST(RtcOpusAudio, UnreadableSoundPlaysNothingAndRawSoundPassesAsItIs)
{
    RtcAudioReceiver receiver;
    EXPECT_TRUE(receiver.receive(RtcMediaPacket::OpusAudio, QByteArray("\x00", 1)).isEmpty());
    EXPECT_TRUE(receiver.receive(RtcMediaPacket::OpusAudio, QByteArray(64, '\xff')).isEmpty());
    EXPECT_TRUE(receiver.receive(RtcMediaPacket::Video, QByteArray(640, '\1')).isEmpty());
    // Raw audio of 641 bytes comes back as 640, whole 16-bit samples only.
    EXPECT_EQ(receiver.receive(RtcMediaPacket::Audio, QByteArray(641, '\1')).size(), 640);
}

TEST(RtcOpusAudio, AMembersDecodingStaysWithinOneAndAHalfTimesRealTime)
{
    // 2500 frames are 50 s of sound at 20 ms each.
    const QList<QByteArray> frames = toneFrames(2500);
    struct Case
    {
        const char *what;
        std::function<qint64(int)> arrivalMs; // of frame n
        int count;
        qint64 minDecodedMs;
        qint64 maxDecodedMs;
    };
    // 250 frames are 5 s; a stall that delivers frames 100 to 149 at once still decodes all 5 s.
    // The ten-times case bounds decoding at `kDecodeSpeed` times 5 s, plus the burst allowance,
    // plus the longest run of filled frames and one more, at 20 ms each.
    const QList<Case> cases{
        {"real time", [](int n) { return qint64(n) * 20; }, 250, 5000, 5000},
        {"a burst after a 1 s stall",
         [](int n) { return n >= 100 && n < 150 ? 3000 : qint64(n) * 20; }, 250, 5000, 5000},
        {"ten times real time for 5 s", [](int n) { return qint64(n) * 2; }, 2500, 5000,
         qint64(RtcRemoteVoice::kDecodeSpeed * 5000) + RtcRemoteVoice::kDecodeBurstMs + (RtcAudioReceiver::kMaxConcealedFrames + 1) * 20},
    };
    for (const Case &c : cases) {
        RtcRemoteVoice voice;
        for (int n = 0; n < c.count; ++n)
            voice.receive(RtcMediaPacket::OpusAudio, frames.at(n), c.arrivalMs(n));
        EXPECT_GE(voice.decodedMs(), c.minDecodedMs) << c.what;
        EXPECT_LE(voice.decodedMs(), c.maxDecodedMs) << c.what;
    }
}
