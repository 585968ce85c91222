// The device test's sounds as the program ships them, played by the real
// player (on a machine without sound server, as a test machine is).
#include "TestSupport.h"
#include "devicetest/KoDeviceHeaderView.h"
#include "devicetest/TestSoundPlayer.h"
#include "ui/KoCreatable.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>

// The step bar makes a player for each sound when the device test opens, and
// the players go with the window, whatever they are doing then: still
// loading, playing a prompt or the music, or stopped.
TEST(TestSounds, GoWithTheStepBarAtAnyMomentWhateverTheyAreDoing)
{
    const quint32 seed = QRandomGenerator::global()->generate();
    std::printf("seed %u\n", seed);
    QRandomGenerator random(seed);
    constexpr int kCycles = 40;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        QPointer<KoDeviceHeaderView> bar = create<KoDeviceHeaderView>(QRectF(0, 0, 600, 150));
        const int doing = random.bounded(3);
        if (doing == 1)
            bar->selectedButtonAtIndex(1 + random.bounded(KoDeviceHeaderView::kStepCount - 1));
        else if (doing == 2)
            bar->audioPlayerAtIndex(0)->play();
        QTest::qWait(random.bounded(1001));
        delete bar.data();
    }
}

// The sounds are PCM WAV files: each has its length, plays to its end and
// reports it, keeps its place when stopped and starts afresh after the end.
TEST(TestSounds, PlayToTheirEndAndKeepTheirPlaceWhenStopped)
{
    for (const QString &name : KoDeviceHeaderView::images()) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<TestSoundPlayer> player(TestSoundPlayer::playerForSound(name + "_test.wav", nullptr));
        EXPECT_GT(player->duration(), 1.0);
        EXPECT_LT(player->duration(), 60.0);
    }

    std::unique_ptr<TestSoundPlayer> player(TestSoundPlayer::playerForSound("computer_test.wav", nullptr));
    QSignalSpy finished(player.get(), &TestSoundPlayer::didFinishPlaying);
    player->play();
    EXPECT_TRUE(player->isPlaying());
    QTest::qWait(300);
    player->stop();
    const double stoppedAt = player->currentTime();
    EXPECT_GT(stoppedAt, 0.2);
    QTest::qWait(200);
    EXPECT_EQ(player->currentTime(), stoppedAt);

    // Near the end, then through it.
    player->setCurrentTime(player->duration() - 0.3);
    player->play();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0);
}
