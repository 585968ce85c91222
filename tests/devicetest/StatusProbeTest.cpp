/*
 * Checks how MacStatusTool turns the text of /proc/stat, /proc/meminfo and a statvfs result into
 * CPU, memory and disk figures, and how KoComputerView shows them. The tool reads through a
 * process-wide set of readers, so each fixture test swaps in canned text with setReaders, and
 * TearDown puts the real readers back for whatever runs next. The CPU figure comes from two
 * samples and is delivered later, on the event loop, to a callback tied to a context object. The
 * memory and disk callbacks are checked as soon as their call returns.
 */
#include "TestSupport.h"
#include "devicetest/KoComputerView.h"
#include "devicetest/KoLHSlider.h"
#include "devicetest/MacStatusTool.h"
#include "ui/KoCreatable.h"
#include "ui/KoLabel.h"

#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include <sys/statvfs.h>

namespace {

// Counters of a machine that has run for days: far above 2^24, where a float
// can no longer tell neighbouring tick counts apart.
const QByteArray kStatA = "cpu  80000000 0 20000000 100000000 0 0 0 0 0 0\n"
                          "cpu0 40000000 0 10000000 50000000 0 0 0 0 0 0\n"
                          "cpu1 40000000 0 10000000 50000000 0 0 0 0 0 0\n"
                          "cpu2 0 0 0 0 0 0 0 0 0 0\n"
                          "intr 123\n";
// Against kStatA the per-processor lines grow by user 60+40=100, system 40+60=100 and idle
// 100+100=200, so the fractions are 100/400, 100/400 and 200/400. The all-zero cpu2 adds the same
// single tick to both totals, so it cancels out.
const QByteArray kStatB = "cpu  80000100 0 20000100 100000200 0 0 0 0 0 0\n"
                          "cpu0 40000060 0 10000040 50000100 0 0 0 0 0 0\n"
                          "cpu1 40000040 0 10000060 50000100 0 0 0 0 0 0\n"
                          "cpu2 0 0 0 0 0 0 0 0 0 0\n"
                          "intr 456\n";

// A machine's /proc/meminfo; `free` printed "used 3012308", "available
// 21669864" for it.
const QByteArray kMeminfo = "MemTotal:       24682172 kB\n"
                            "MemFree:         6000064 kB\n"
                            "MemAvailable:   21669864 kB\n"
                            "Buffers:           46116 kB\n"
                            "Cached:         15498708 kB\n"
                            "SwapCached:            0 kB\n"
                            "SReclaimable:     537492 kB\n";
// A kernel without MemAvailable: 8 GiB, of which 3 GiB are used by programs
// and 3 GiB are caches.
const QByteArray kOldMeminfo = "MemTotal:        8388608 kB\n"
                               "MemFree:         2097152 kB\n"
                               "Buffers:          524288 kB\n"
                               "Cached:          2097152 kB\n"
                               "SwapCached:            0 kB\n"
                               "SReclaimable:     524288 kB\n";

// Fixture for the tests that replace the tool's readers. Its reset in TearDown keeps one test's
// canned text from reaching the next.
class StatusProbe : public testing::Test
{
protected:
    // The readers and the sample interval are static state of MacStatusTool, so they outlive the
    // test unless reset here.
    void TearDown() override { MacStatusTool::resetReaders(); }

    // Each read of /proc/stat returns the next snapshot (the last one again
    // when they run out).
    void feedStats(QList<QByteArray> snapshots)
    {
        // The list sits behind a shared_ptr so that every copy of the lambda, wherever the readers
        // struct is copied, pops from the same queue.
        auto remaining = std::make_shared<QList<QByteArray>>(std::move(snapshots));
        MacStatusTool::Readers readers;
        // With {A, B} the reads return A, then B, then B for every later read; with a single
        // snapshot every read returns it.
        readers.procStat = [remaining]() -> std::optional<QByteArray> {
            if (remaining->size() > 1)
                return remaining->takeFirst();
            return remaining->first();
        };
        MacStatusTool::setReaders(readers);
        // A zero interval lets the two CPU samples be taken one right after the other, without a
        // real wait.
        MacStatusTool::setCPUSampleIntervalMs(0);
    }
};

} // namespace

// Per processor, system is system+irq+softirq+steal (30+1+2+3=36) and idle is idle+iowait (400+7).
// Nice (2) counts only in the total, and guest and guest_nice (11, 12) are left out. The aggregate
// "cpu" line of 9s is skipped, and the all-zero cpu1 adds one idle tick. The user value 5000000000
// does not fit in 32 bits, so the sum must be 64-bit.
TEST_F(StatusProbe, ProcStatSumsProcessorsIn64BitWithWaitAsIdleAndInterruptsAsSystem)
{
    // user nice system idle iowait irq softirq steal guest guest_nice
    const auto sample = MacStatusTool::parseProcStat("cpu  9 9 9 9 9 9 9 9 9 9\n"
                                                     "cpu0 5000000000 2 30 400 7 1 2 3 11 12\n"
                                                     "cpu1 0 0 0 0 0 0 0 0 0 0\n");
    EXPECT_EQ(sample.user, 5000000000LL);
    EXPECT_EQ(sample.system, 30 + 1 + 2 + 3);
    EXPECT_EQ(sample.idle, 400 + 7);
    // The idle processor counts one tick; the aggregate line counts nothing.
    EXPECT_EQ(sample.total, 5000000000LL + 2 + 36 + 407 + 1);
    // Text without any processor line gives an empty sample with total 0 rather than failing.
    EXPECT_EQ(MacStatusTool::parseProcStat("garbage\n").total, 0);
}

TEST_F(StatusProbe, LoadBetweenTwoLargeSnapshotsIsExact)
{
    feedStats({kStatA, kStatB});
    QObject context;
    std::optional<std::array<double, 3>> fractions;
    // The callback takes its fractions in the order system, user, idle.
    MacStatusTool::currentCPUStatus(&context, [&](double system, double user, double idle) {
        fractions = std::array<double, 3>{system, user, idle};
    });
    // currentCPUStatus returns before sampling, so nothing may have reached the callback yet.
    EXPECT_FALSE(fractions) << "the result arrives later, on the main thread";
    // The event loop has to run for the queued result to be delivered to the callback.
    ASSERT_TRUE(waitUntil([&] { return fractions.has_value(); }));
    EXPECT_DOUBLE_EQ((*fractions)[0], 0.25);
    EXPECT_DOUBLE_EQ((*fractions)[1], 0.25);
    EXPECT_DOUBLE_EQ((*fractions)[2], 0.5);
}

TEST_F(StatusProbe, NoTickBetweenSamplesOrAGoneContextGivesNoResult)
{
    // A single snapshot makes both samples equal, so the tick difference is 0 and a division would
    // give nan. No callback is expected at all.
    feedStats({kStatA});
    int calls = 0;
    {
        QObject context;
        MacStatusTool::currentCPUStatus(&context, [&](double, double, double) { ++calls; });
        // The context stays alive while the wait runs, so a missing call here comes from the zero
        // difference and not from a lost context.
        QTest::qWait(20);
    }
    EXPECT_EQ(calls, 0) << "a zero tick difference must not become nan";

    feedStats({kStatA, kStatB});
    {
        auto context = std::make_unique<QObject>();
        // The context is destroyed as soon as this block ends, before the result can arrive, so
        // the callback must be dropped.
        MacStatusTool::currentCPUStatus(context.get(), [&](double, double, double) { ++calls; });
    }
    QTest::qWait(20);
    EXPECT_EQ(calls, 0);

    MacStatusTool::Readers unreadable;
    unreadable.procStat = [] { return std::optional<QByteArray>(); };
    // A reader that yields no text makes the synchronous overload return a sample with total 0.
    MacStatusTool::setReaders(unreadable);
    EXPECT_EQ(MacStatusTool::currentCPUStatus().total, 0);
}

TEST_F(StatusProbe, MemoryFromMeminfoOrNoCallback)
{
    MacStatusTool::Readers readers;
    // The values are total, used, cached and free in kB. For kMeminfo, cached is
    // Buffers+Cached+SReclaimable (46116+15498708+537492=16082316), free is MemAvailable and used
    // is total minus that (3012308). Without MemAvailable, free is MemFree plus the caches
    // (2097152+3145728=5242880) and used is total minus free (3145728).
    const QList<std::pair<QByteArray, std::array<qint64, 4>>> readings = {
        {kMeminfo, {24682172, 3012308, 16082316, 21669864}},
        {kOldMeminfo, {8388608, 3145728, 3145728, 5242880}},
    };
    for (const auto &[text, expected] : readings) {
        readers.meminfo = [text] { return std::optional<QByteArray>(text); };
        MacStatusTool::setReaders(readers);
        std::optional<std::array<qint64, 4>> memory;
        MacStatusTool::currentMemoryStatus([&](qint64 total, qint64 used, qint64 cached, qint64 free) {
            memory = std::array<qint64, 4>{total, used, cached, free};
        });
        ASSERT_TRUE(memory);
        EXPECT_EQ(*memory, expected);
    }

    int calls = 0;
    // No text at all, and text without MemTotal, both have to skip the callback rather than report
    // zeros.
    for (const std::optional<QByteArray> &text : {std::optional<QByteArray>(), std::optional<QByteArray>("Cached: 5 kB\n")}) {
        readers.meminfo = [text] { return text; };
        MacStatusTool::setReaders(readers);
        MacStatusTool::currentMemoryStatus([&](qint64, qint64, qint64, qint64) { ++calls; });
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(StatusProbe, DiskSizesAndFailure)
{
    MacStatusTool::Readers readers;
    // DiskSpace holds total and free, so used is derived as 1000-250=750.
    readers.homeFileSystem = [] { return std::optional(MacStatusTool::DiskSpace{1000, 250}); };
    MacStatusTool::setReaders(readers);
    std::array<qint64, 3> disk{};
    const auto keep = [&](qint64 total, qint64 used, qint64 free) { disk = {total, used, free}; };
    MacStatusTool::currentDiskStatus(keep);
    EXPECT_EQ(disk, (std::array<qint64, 3>{1000, 750, 250}));

    readers.homeFileSystem = [] { return std::optional<MacStatusTool::DiskSpace>(); };
    MacStatusTool::setReaders(readers);
    MacStatusTool::currentDiskStatus(keep);
    // A failed read is reported as -1 in all three places, not as zeros.
    EXPECT_EQ(disk, (std::array<qint64, 3>{-1, -1, -1}));

    // The real home folder is readable and not empty.
    MacStatusTool::resetReaders();
    // With the real readers the home folder's file system is queried for real.
    EXPECT_GT(MacStatusTool::getTotalDiskSpace(), 0);
    EXPECT_GE(MacStatusTool::getUsedDiskSpace(), 0);
}

// Converts raw statvfs block counts the way df does. Free is the available blocks, not the free
// ones, so blocks reserved for the system drop out of the total.
TEST(StatusProbeDisk, FileSystemStatisticsGiveTheFiguresOfTheSystemsDiskTool)
{
    struct Case
    {
        const char *name;
        unsigned long blockSize;
        fsblkcnt_t blocks, freeBlocks, availableBlocks;
        // What `df -B1` printed for these statistics.
        qint64 dfUsed, dfAvailable;
        int dfUsePercent;
    };
    const QList<Case> cases = {
        {"blocks kept for the system", 4096, 66053021, 57568119, 16599395, 34754158592, 67991121920, 34},
        {"nothing kept", 4096, 6170543, 6170475, 6170475, 278528, 25274265600, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        struct statvfs info {};
        // Both sizes are set, so the figures come out the same whichever of the two diskSpaceOf
        // multiplies by.
        info.f_bsize = info.f_frsize = c.blockSize;
        info.f_blocks = c.blocks;
        info.f_bfree = c.freeBlocks;
        info.f_bavail = c.availableBlocks;
        const MacStatusTool::DiskSpace space = MacStatusTool::diskSpaceOf(info);
        // Case one: (66053021-57568119)×4096 = 34754158592 used and 16599395×4096 = 67991121920
        // available.
        EXPECT_EQ(space.total - space.free, c.dfUsed);
        EXPECT_EQ(space.free, c.dfAvailable);
        // df rounds its use up to a whole percent.
        EXPECT_NEAR(100.0 * double(space.total - space.free) / double(space.total), c.dfUsePercent, 1.0);
    }
}

// Before any update the labels read 0% with no decimal. After an update they carry one decimal,
// and the sliders hold the same percentage on a 0 to 100 scale.
TEST(KoComputerView, ShowsOneDecimalWhateverTheLocaleAndFillsTheBars)
{
    std::unique_ptr<KoComputerView> view(create<KoComputerView>(QRectF(0, 150, 600, 350)));
    EXPECT_EQ(view->labelCPU()->text(), QStringLiteral("CPU占用：0%"));
    EXPECT_EQ(view->labelMemory()->text(), QStringLiteral("内存占用：0%"));
    EXPECT_EQ(view->labelHD()->text(), QStringLiteral("硬盘占用：0%"));

    const QLocale previous;
    // A German default locale would write 37,5. The labels must show a point whatever the locale,
    // and the old default is restored before the checks so that later tests keep it.
    QLocale::setDefault(QLocale(QLocale::German));
    view->updateCPUStatus(0.5);
    // 3/8 is shown as 37.5, and 1.0 as 100.0.
    view->updateMemoryStatus(3.0 / 8.0);
    view->updateDiskStatus(1.0);
    QLocale::setDefault(previous);
    EXPECT_EQ(view->labelCPU()->text(), QStringLiteral("CPU占用：50.0%"));
    EXPECT_EQ(view->labelMemory()->text(), QStringLiteral("内存占用：37.5%"));
    EXPECT_DOUBLE_EQ(view->sliderMemory()->doubleValue(), 37.5);
    EXPECT_EQ(view->labelHD()->text(), QStringLiteral("硬盘占用：100.0%"));
    EXPECT_DOUBLE_EQ(view->sliderHD()->doubleValue(), 100);
}
