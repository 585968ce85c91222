#include "kits/rtc/RtcPlayedSound.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// 10 ms of played sound whose samples all hold the time it was played.
QByteArray playedAt(qint64 ms)
{
    QByteArray pcm(RtcPlayedSound::kBytesPerMs * 10, Qt::Uninitialized);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < pcm.size() / 2; ++i)
        samples[i] = qint16(ms / 10);
    return pcm;
}

} // namespace

TEST(RtcPlayedSound, MicrophoneSoundIsPairedWithWhatPlayedMeanwhileAndALostChunkIsCaughtUp)
{
    // The output plays 10 ms at a time; the microphone's sound comes in
    // chunks of 100 ms, the one due at 2 s never, a whole second at once
    // after a stall from 4 s to 5 s.
    RtcPlayedSound played;
    QHash<qint64, qint64> lagMs; // per chunk's time: how long before it the paired sound played
    for (qint64 ms = 0; ms <= 8000; ms += 10) {
        played.append(playedAt(ms));
        if (ms == 0 || ms % 100 != 0 || ms == 2000 || (ms > 4000 && ms < 5000))
            continue;
        const qsizetype bytes = (ms == 5000 ? 1000 : 100) * RtcPlayedSound::kBytesPerMs;
        const QByteArray taken = played.take(bytes, ms).pcm;
        ASSERT_EQ(taken.size(), bytes) << ms;
        lagMs.insert(ms, ms - reinterpret_cast<const qint16 *>(taken.constData())[0] * 10);
    }
    EXPECT_EQ(lagMs.value(1500), 100) << "in step";
    EXPECT_EQ(lagMs.value(2100), 200) << "a chunk behind once one went missing";
    EXPECT_EQ(lagMs.value(2400), lagMs.value(1500)) << "back in step as before within a fifth of a second";
    EXPECT_EQ(lagMs.value(5000), lagMs.value(3900) + 900) << "a burst is paired with the whole stall";
    EXPECT_EQ(lagMs.value(7000), lagMs.value(3900)) << "and stays in step after it";
}
