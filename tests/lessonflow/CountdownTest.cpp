/*
 * Runs LessonCountdown through LessonCountdownDriver with an injected millisecond clock, so each
 * tick is applied by advancing a captured counter and calling applyDueTicks rather than by waiting
 * on the real timer. Each table row gives the server time at set-up and a script of steps, and the
 * test compares every value timeShown emitted, the number of threeMinutesLeft notices and whether
 * the driver is still active. Two more tests check that an overflowing delay leaves the countdown
 * untouched and that the real QTimer is a precise 1000 ms timer whose first tick comes at once.
 */
#include "classroom/LessonCountdown.h"
#include "classroom/LessonCountdownDriver.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr qint64 kStart = 1'700'000'000;
// The lesson length in seconds; kEnd is kStart plus this.
constexpr qint64 kLength = 3600;
constexpr qint64 kEnd = kStart + kLength;

// One table row: shown lists every timeShown value in order, notices counts threeMinutesLeft
// emissions, runsOn is the expected isActive() after the last step.
struct CountdownCase
{
    const char *name;
    qint64 serverTime;
    // Steps after the start: "t" one second passes, "tN" N seconds one by
    // one, "sN" a stall of N seconds, "dN" a delay of N minutes.
    QStringList steps;
    QList<qint64> shown;
    int notices;
    bool runsOn;
};

// Lets gtest name a failing row by its name instead of dumping its bytes.
void PrintTo(const CountdownCase &c, std::ostream *out)
{
    *out << c.name;
}

struct CountdownRun
{
    QList<qint64> shown;
    int notices = 0;
    bool active = false;
    qint64 courseTotalTime = 0;
};

CountdownRun drive(qint64 serverTime, const QStringList &steps)
{
    qint64 nowMs = 5000;
    // The clock lambda captures nowMs by reference, so every increment below is what the driver
    // reads on its next applyDueTicks.
    LessonCountdownDriver driver([&nowMs] { return nowMs; });
    CountdownRun run;
    QObject::connect(&driver, &LessonCountdownDriver::timeShown, [&](qint64 s) { run.shown.append(s); });
    QObject::connect(&driver, &LessonCountdownDriver::threeMinutesLeft, [&] { ++run.notices; });
    driver.start(LessonCountdown::setUp(kLength, kStart, kEnd, serverTime));
    driver.applyDueTicks(); // the first tick, at once
    for (const QString &step : steps) {
        // A bare "t" has size 1 and counts as 1; "t599" gives 599 and "d10" gives 10 minutes.
        const qint64 n = step.size() > 1 ? step.mid(1).toLongLong() : 1;
        if (step.startsWith(u'd')) {
            driver.delay(n);
        } else if (step.startsWith(u's')) {
            // One jump followed by one applyDueTicks, so the driver must catch up on every second
            // missed: in Stall, 181 is shown at once, s3 adds 180, 179 and 178, and the final t
            // adds 177.
            nowMs += n * 1000;
            driver.applyDueTicks();
        } else {
            for (qint64 i = 0; i < n; ++i) {
                nowMs += 1000;
                driver.applyDueTicks();
            }
        }
    }
    run.active = driver.isActive();
    run.courseTotalTime = driver.countdown().courseTotalTime();
    return run;
}

class CountdownTable : public testing::TestWithParam<CountdownCase>
{
};

TEST_P(CountdownTable, ShownValuesAndNotices)
{
    const CountdownCase &c = GetParam();
    const CountdownRun run = drive(c.serverTime, c.steps);
    EXPECT_EQ(run.shown, c.shown);
    EXPECT_EQ(run.notices, c.notices);
    EXPECT_EQ(run.active, c.runsOn);
}

// In DelayAfterTheStart the first tick shows 3500 and leaves 3499; the ten-minute delay adds 600
// and shows 4099 at once, and the next tick shows 4099 again.
INSTANTIATE_TEST_SUITE_P(
    Lessons, CountdownTable,
    testing::Values(
        // 600 ticks wait for the start with nothing shown, then the full length counts down.
        CountdownCase{"TenMinutesEarly", kStart - 600, {"t599", "t", "t"}, {3600, 3599}, 0, true},
        CountdownCase{"AfterTheStart", kStart + 100, {"t", "t"}, {3500, 3499, 3498}, 0, true},
        // The negative remainder is shown once and the timer stops.
        CountdownCase{"AfterTheEnd", kEnd + 5, {"t", "t"}, {-5}, 0, false},
        CountdownCase{"ToTheEnd", kEnd - 1, {"t", "t"}, {1, 0}, 0, false},
        CountdownCase{"NoticeOnce", kEnd - 182, {"t4"}, {182, 181, 180, 179, 178}, 1, true},
        CountdownCase{"DelayBeforeTheStart", kStart - 600, {"d10", "t600"}, {4200, 4200}, 0, true},
        CountdownCase{"DelayAfterTheStart", kStart + 100, {"d10", "t"}, {3500, 4099, 4099}, 0, true},
        // A stopped countdown shows the delay but does not start again.
        CountdownCase{"DelayAfterTheStop", kEnd - 1, {"t", "d5", "t3"}, {1, 0, 299}, 0, false},
        // A stall applies every second it missed, the notice among them.
        CountdownCase{"Stall", kEnd - 181, {"s3", "t"}, {181, 180, 179, 178, 177}, 1, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Countdown, ADelayGrowsTheLessonsLengthAndOneThatOverflowsIsIgnored)
{
    LessonCountdown countdown = LessonCountdown::setUp(kLength, kStart, kEnd, kStart + 100);
    EXPECT_TRUE(countdown.delay(10));
    EXPECT_EQ(countdown.courseTotalTime(), kLength + 600);
    EXPECT_EQ(countdown.timeout(), 3500 + 600);
    // The first value overflows when turned into seconds, the second fits but overflows when added
    // to the remaining time, and the third underflows; each must return false and leave 4100 and
    // the total unchanged.
    for (qint64 minutes : {std::numeric_limits<qint64>::max() / 60 + 1, std::numeric_limits<qint64>::max() / 60,
                           std::numeric_limits<qint64>::min() / 60 - 1}) {
        EXPECT_FALSE(countdown.delay(minutes)) << minutes;
        EXPECT_EQ(countdown.timeout(), 4100);
        EXPECT_EQ(countdown.courseTotalTime(), kLength + 600);
    }
}

TEST(Countdown, TheTimerIsAPreciseOneSecondTimerWhoseFirstTickComesAtOnce)
{
    LessonCountdownDriver driver([] { return 0; });
    QSignalSpy shown(&driver, &LessonCountdownDriver::timeShown);
    driver.start(LessonCountdown::setUp(kLength, kStart, kEnd, kStart));
    EXPECT_TRUE(driver.timer().isActive());
    EXPECT_EQ(driver.timer().timerType(), Qt::PreciseTimer);
    EXPECT_EQ(driver.timer().interval(), 1000);
    // Waits on the real timer rather than the fake clock; server time equals kStart, so the first
    // value is the full length.
    ASSERT_TRUE(shown.wait(500));
    EXPECT_EQ(shown.first().first().toLongLong(), kLength);
    driver.cancel();
    EXPECT_FALSE(driver.timer().isActive());
}

} // namespace
