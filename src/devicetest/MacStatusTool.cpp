#include "devicetest/MacStatusTool.h"

#include "foundation/Threads.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QObject>
#include <QPointer>

#include <sys/statvfs.h>

namespace {

std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files under /proc report a size of 0: read until the end instead.
    QByteArray text = file.readAll();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<MacStatusTool::DiskSpace> statHomeFileSystem()
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(QDir::homePath()).constData(), &info) != 0)
        return std::nullopt;
    return MacStatusTool::diskSpaceOf(info);
}

MacStatusTool::Readers &readers()
{
    static MacStatusTool::Readers current = MacStatusTool::systemReaders();
    return current;
}

int &cpuSampleIntervalMs()
{
    static int interval = MacStatusTool::kCPUSampleIntervalMs;
    return interval;
}

// A value below −1 is no size either.
qint64 sizeOrFailure(qint64 value)
{
    return value < -1 ? -1 : value;
}

} // namespace

MacStatusTool::DiskSpace MacStatusTool::diskSpaceOf(const struct statvfs &info)
{
    // What the student can fill: the blocks in use plus those left to him.
    // Blocks the file system keeps for the system count as neither, so used
    // ÷ total is the use the system's own disk tools show.
    const auto blockSize = qint64(info.f_frsize ? info.f_frsize : info.f_bsize);
    const qint64 usedBlocks = qint64(info.f_blocks) - qint64(info.f_bfree);
    const auto availableBlocks = qint64(info.f_bavail);
    return DiskSpace{(usedBlocks + availableBlocks) * blockSize, availableBlocks * blockSize};
}

MacStatusTool::Readers MacStatusTool::systemReaders()
{
    return Readers{
        [] { return readWholeFile(QStringLiteral("/proc/stat")); },
        [] { return readWholeFile(QStringLiteral("/proc/meminfo")); },
        statHomeFileSystem,
    };
}

void MacStatusTool::setReaders(Readers newReaders)
{
    readers() = std::move(newReaders);
}

void MacStatusTool::resetReaders()
{
    readers() = systemReaders();
    cpuSampleIntervalMs() = kCPUSampleIntervalMs;
}

void MacStatusTool::setCPUSampleIntervalMs(int intervalMs)
{
    cpuSampleIntervalMs() = intervalMs;
}

MacStatusTool::CPUSample MacStatusTool::parseProcStat(const QByteArray &text)
{
    // One line per processor: "cpuN user nice system idle iowait irq softirq
    // steal ...". Time waiting for the disk is idle time; interrupt handling
    // and time stolen by the host count as system time. Guest time is already
    // part of user time.
    CPUSample sum;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QByteArray &name = fields.first();
        if (!name.startsWith("cpu") || name.size() == 3 || fields.size() < 5)
            continue;
        qint64 ticks[8] = {};
        for (int i = 1; i < fields.size() && i <= 8; ++i)
            ticks[i - 1] = qint64(fields.at(i).toULongLong());
        const qint64 user = ticks[0];
        const qint64 nice = ticks[1];
        const qint64 system = ticks[2] + ticks[5] + ticks[6] + ticks[7];
        const qint64 idle = ticks[3] + ticks[4];
        const qint64 total = user + nice + system + idle;
        // A processor that has not ticked yet still counts one tick, so the
        // sum is never zero for a machine with processors.
        sum.total += total == 0 ? 1 : total;
        sum.system += system;
        sum.user += user;
        sum.idle += idle;
    }
    return sum;
}

MacStatusTool::CPUSample MacStatusTool::currentCPUStatus()
{
    const std::optional<QByteArray> text = readers().procStat ? readers().procStat() : std::nullopt;
    return text ? parseProcStat(*text) : CPUSample{};
}

void MacStatusTool::currentCPUStatus(QObject *context,
                                     std::function<void(double system, double user, double idle)> callback)
{
    const CPUSample first = currentCPUStatus();
    Threads::runAfter(cpuSampleIntervalMs(), context, [first, callback = std::move(callback)] {
        const CPUSample second = currentCPUStatus();
        const qint64 ticks = second.total - first.total;
        // No tick between the samples (or counters that could not be read)
        // gives no load at all rather than a division by zero.
        if (ticks <= 0)
            return;
        const double total = double(ticks);
        callback(double(second.system - first.system) / total, double(second.user - first.user) / total,
                 double(second.idle - first.idle) / total);
    });
}

std::optional<MacStatusTool::MemoryKiB> MacStatusTool::parseMeminfo(const QByteArray &text)
{
    std::optional<qint64> memTotal;
    std::optional<qint64> memFree;
    std::optional<qint64> memAvailable;
    qint64 cached = 0;
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray key = line.left(colon);
        bool ok = false;
        const qint64 kib = line.mid(colon + 1).simplified().split(' ').first().toLongLong(&ok);
        if (!ok)
            continue;
        if (key == "MemTotal")
            memTotal = kib;
        else if (key == "MemFree")
            memFree = kib;
        else if (key == "MemAvailable")
            memAvailable = kib;
        else if (key == "Cached" || key == "Buffers" || key == "SReclaimable")
            cached += kib;
    }
    if (!memTotal || !memFree || *memTotal <= 0)
        return std::nullopt;
    // The kernel's own estimate of what programs can still have without
    // swapping is what the system's memory tools show as available; older
    // kernels without it leave free plus caches.
    const qint64 available = memAvailable ? *memAvailable : *memFree + cached;
    const qint64 usedMinusCached = *memTotal - available;
    return MemoryKiB{*memTotal, usedMinusCached, cached, available};
}

void MacStatusTool::currentMemoryStatus(const std::function<void(qint64, qint64, qint64, qint64)> &callback)
{
    const std::optional<QByteArray> text = readers().meminfo ? readers().meminfo() : std::nullopt;
    if (!text)
        return;
    const std::optional<MemoryKiB> memory = parseMeminfo(*text);
    if (memory && callback)
        callback(memory->total, memory->usedMinusCached, memory->cached, memory->freePlusCached);
}

qint64 MacStatusTool::getTotalDiskSpace()
{
    const auto space = readers().homeFileSystem ? readers().homeFileSystem() : std::nullopt;
    return space ? sizeOrFailure(space->total) : -1;
}

qint64 MacStatusTool::getFreeDiskSpace()
{
    const auto space = readers().homeFileSystem ? readers().homeFileSystem() : std::nullopt;
    return space ? sizeOrFailure(space->free) : -1;
}

qint64 MacStatusTool::getUsedDiskSpace()
{
    const qint64 total = getTotalDiskSpace();
    const qint64 free = getFreeDiskSpace();
    if (total < 0 || free < 0)
        return -1;
    return sizeOrFailure(total - free);
}

void MacStatusTool::currentDiskStatus(const std::function<void(qint64, qint64, qint64)> &callback)
{
    const qint64 total = getTotalDiskSpace();
    const qint64 used = getUsedDiskSpace();
    const qint64 free = getFreeDiskSpace();
    if (callback)
        callback(total, used, free);
}

float MacStatusTool::batteryLevel()
{
    QDir supplies(QStringLiteral("/sys/class/power_supply"));
    for (const QString &name : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const auto type = readWholeFile(supplies.filePath(name + QStringLiteral("/type")));
        if (!type || type->trimmed() != "Battery")
            continue;
        const auto now = readWholeFile(supplies.filePath(name + QStringLiteral("/energy_now")));
        const auto full = readWholeFile(supplies.filePath(name + QStringLiteral("/energy_full")));
        if (!now || !full || full->trimmed().toLongLong() <= 0)
            return -1.0f;
        return float(double(now->trimmed().toLongLong()) / double(full->trimmed().toLongLong()) * 100.0);
    }
    return -1.0f;
}

QString MacStatusTool::getDeviceIPAddresses()
{
    QString last;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                last = entry.ip().toString();
                break;
            }
        }
    }
    return last;
}
