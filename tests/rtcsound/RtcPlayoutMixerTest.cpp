#include "SoundAnalysis.h"
#include "TestSupport.h"
#include "kits/rtc/RtcPlayoutMixer.h"
#include "kits/rtc/wire/RtcMediaPacket.h"
#include "kits/rtc/wire/RtcOpusEncoder.h"
#include "kits/rtc/wire/RtcOpusFrame.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr quint64 kGone = 100001;
constexpr quint64 kStaying = 100002;

// Resident memory of this process, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

QList<QByteArray> toneFrames(int count)
{
    RtcOpusEncoder encoder;
    QList<QByteArray> frames;
    for (int n = 0; n < count; ++n) {
        const QByteArray pcm = SoundAnalysis::toPcm(
            SoundAnalysis::tone(440.0, 9000, RtcOpusEncoder::kFrameSamples, qint64(n) * RtcOpusEncoder::kFrameSamples));
        frames.append(RtcOpusFrame{quint16(n), encoder.encode(reinterpret_cast<const qint16 *>(pcm.constData()))}.encode());
    }
    return frames;
}

} // namespace

// The playout thread held up (here by its tap) while a member floods it and
// then goes: what waits stays bounded, the gone member's packets still
// waiting are never decoded, and it is heard again only with new packets.
TEST(RtcPlayoutMixer, AFloodWaitsBoundedAndAMemberRemovedMeanwhileDoesNotComeBack)
{
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    ASSERT_FALSE(output.isNull());
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
    RtcPlayoutMixer mixer(output, [&](const QByteArray &) {
        while (hold) {
            holding = true;
            QThread::msleep(1);
        }
        holding = false;
    });
    const QList<QByteArray> frames = toneFrames(50);
    hold = true;
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }, 10000)) << "the output never asked for sound";

    // 20,000 packets of 4 KiB each, 80 MB if all were kept.
    const qint64 residentBefore = residentBytes();
    for (int n = 0; n < 20000; ++n)
        mixer.push(kGone, RtcMediaPacket::Audio, QByteArray(4096, char(n)));
#ifndef VANTIKO_SANITIZED
    // A sanitizer's shadow memory and quarantine make the process's figures
    // meaningless; the check is left to the plain build.
    EXPECT_LT(residentBytes() - residentBefore, 16 * 1024 * 1024);
#else
    Q_UNUSED(residentBefore);
#endif

    mixer.remove(kGone);
    for (const QByteArray &frame : frames)
        mixer.push(kStaying, RtcMediaPacket::OpusAudio, frame);
    hold = false;
    ASSERT_TRUE(waitUntil([&] { return mixer.decodedMs(kStaying) >= 900; }, 10000)) << mixer.decodedMs(kStaying);
    EXPECT_EQ(mixer.decodedMs(kGone), 0);

    // Back with new packets, as a member that joined again.
    mixer.push(kGone, RtcMediaPacket::OpusAudio, frames.first());
    EXPECT_TRUE(waitUntil([&] { return mixer.decodedMs(kGone) == 20; }, 10000)) << mixer.decodedMs(kGone);
}
