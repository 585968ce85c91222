#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QObject;
struct statvfs;

// Readings of how busy the computer is: processor ticks, memory and the size
// of the file system that holds the home folder. Class methods only; the
// readers of the system's counters can be replaced (tests feed fixtures).
class MacStatusTool
{
public:
    // Ticks summed over all processors since start-up. 64-bit sums: the
    // counters of a machine that has run for hours no longer fit a float.
    struct CPUSample
    {
        qint64 total = 0;
        qint64 system = 0;
        qint64 user = 0;
        qint64 idle = 0;
    };

    struct DiskSpace
    {
        qint64 total = 0;
        qint64 free = 0;
    };

    // Where the readings come from. An empty optional is a failed read.
    struct Readers
    {
        std::function<std::optional<QByteArray>()> procStat;
        std::function<std::optional<QByteArray>()> meminfo;
        std::function<std::optional<DiskSpace>()> homeFileSystem;
    };

    static constexpr int kCPUSampleIntervalMs = 3000;

    // The system's own readers: /proc/stat, /proc/meminfo, statvfs of home.
    static Readers systemReaders();
    static void setReaders(Readers readers);
    static void resetReaders();
    // The time between the two samples of a processor load (tests shorten it).
    static void setCPUSampleIntervalMs(int intervalMs);

    // The processor sample now; zeros when the counters cannot be read.
    static CPUSample currentCPUStatus();
    // Takes a sample now and a second one after the interval, then calls back
    // on the main thread with the system, user and idle fractions of the ticks
    // between them. Dropped when the context is gone by then, and when no tick
    // passed between the samples.
    static void currentCPUStatus(QObject *context, std::function<void(double system, double user, double idle)> callback);
    // Total, used minus cached, cached, free plus cached, in KiB; not called
    // at all when the statistics cannot be read.
    static void currentMemoryStatus(const std::function<void(qint64, qint64, qint64, qint64)> &callback);
    // Total, used, free in bytes; −1 each when the file system cannot be read.
    static void currentDiskStatus(const std::function<void(qint64, qint64, qint64)> &callback);

    static qint64 getTotalDiskSpace();
    static qint64 getFreeDiskSpace();
    static qint64 getUsedDiskSpace();

    // The first battery's charge in percent, or −1.
    static float batteryLevel();
    // The address of the last interface that is up with an IPv4 address, or "".
    static QString getDeviceIPAddresses();

    // Parsers of the readers' texts, public for the tests.
    static CPUSample parseProcStat(const QByteArray &text);
    struct MemoryKiB
    {
        qint64 total = 0;
        qint64 usedMinusCached = 0;
        qint64 cached = 0;
        qint64 freePlusCached = 0;
    };
    static std::optional<MemoryKiB> parseMeminfo(const QByteArray &text);
    // The sizes of a file system as its statistics give them.
    static DiskSpace diskSpaceOf(const struct statvfs &info);
};
