/*
 * Tests the real pinger against the loopback address, both when the system refuses the process's
 * group ICMP datagram sockets and when it allows them. The ping_group_range file decides that, so
 * one test reads it to know whether a refusal is expected, and the answered case runs in a child
 * process that enters its own network namespace and may rewrite that range there. The parent
 * relaunches this program with kChildVariable set and a filter for the child test; the variable
 * makes the other tests skip in the child, and the child test skips in the parent.
 * QuickRepingTimer lets three requests finish quickly.
 */
#include "ChildTestRun.h"
#include "TestSupport.h"
#include "devicetest/ping/PingTimer.h"
#include "devicetest/ping/STDPingServices.h"
#include "devicetest/ping/STSimplePing.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char *const kRangePath = "/proc/sys/net/ipv4/ping_group_range";
const char *const kChildVariable = "VANTIKO_PING_NAMESPACE_CHILD";

// Whether the system lets our group open ICMP datagram sockets.
bool rangeAdmitsUs()
{
    QFile file(QString::fromLatin1(kRangePath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> bounds = file.readAll().simplified().split(' ');
    if (bounds.size() != 2)
        return false;
    const qint64 group = qint64(getegid());
    return bounds[0].toLongLong() <= group && group <= bounds[1].toLongLong();
}

bool writeRange(const QByteArray &range)
{
    QFile file(QString::fromLatin1(kRangePath));
    // Succeeds only when the whole range was written.
    return file.open(QIODevice::WriteOnly) && file.write(range) == range.size();
}

// Runs the real pinger against the address and collects the results until the
// run ends.
struct Results
{
    QList<STDPingItem> items;
    // The run's Finished item marks its end.
    bool ended() const { return !items.isEmpty() && items.last().status == STDPingItem::Finished; }
    QList<qint64> statuses() const
    {
        QList<qint64> list;
        for (const STDPingItem &item : items)
            list.append(item.status);
        return list;
    }
};

// The ordinary timers, but with the pause between requests cut short.
class QuickRepingTimer : public PingTimer
{
public:
    void start(int delayMs, std::function<void()> fire) override
    {
        // Only the pause between requests shrinks, to 20 ms; the time-out and any other delay pass
        // through unchanged.
        m_timer.start(delayMs == STDPingServices::kRepingIntervalMs ? 20 : delayMs, std::move(fire));
    }
    void stop() override { m_timer.stop(); }

private:
    QtPingTimer m_timer;
};

// results is captured by reference, so it must outlive the returned run, and the caller keeps the
// run alive while waiting for its results.
std::unique_ptr<STDPingServices> startRun(const QString &address, qint64 times, Results &results)
{
    auto run = std::make_unique<STDPingServices>(address, STDPingServices::PingerFactory(),
                                                 [] { return std::make_unique<QuickRepingTimer>(); });
    run->setMaximumPingTimes(times);
    run->setCallbackHandler([&results](const STDPingItem &item, const std::optional<QList<STDPingItem>> &) {
        results.items.append(item);
    });
    run->startPing();
    return run;
}

void expectRefusal(const Results &results)
{
    // The refusal reports the failed start (5), then the end (6), with the EACCES message as its
    // error text.
    ASSERT_EQ(results.statuses(), (QList<qint64>{5, 6}));
    EXPECT_EQ(results.items.at(0).description(), "Can not ping to 127.0.0.1");
    EXPECT_EQ(results.items.at(1).errorText, QString::fromLocal8Bit(std::strerror(EACCES)));
    EXPECT_TRUE(results.items.at(1).description().contains(results.items.at(1).errorText));
}

} // namespace

TEST(PingSocket, ASystemThatRefusesOurGroupEndsTheRunWithStatus5Then6)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "the namespace child runs only its own test";
    // Where the range admits our group, the refusal can only be produced inside the namespace
    // child.
    if (rangeAdmitsUs())
        GTEST_SKIP() << kRangePath << " lets our group open ICMP sockets here; the namespace test covers the refusal";
    Results results;
    auto run = startRun(QStringLiteral("127.0.0.1"), 3, results);
    run->simplePing()->start(); // a second start while resolving is ignored
    ASSERT_TRUE(waitUntil([&] { return results.ended(); }));
    expectRefusal(results);
    // The extra wait checks that nothing arrives after the end result.
    QTest::qWait(50);
    EXPECT_EQ(results.items.size(), 2);
}

// Runs in a child process of this program (see the test below): a network
// namespace of its own, with only the loop-back interface, where the ICMP
// socket range can be opened without touching the machine's.
TEST(PingSocketNamespaceChild, RefusedThenAnsweredOnLoopback)
{
    // Only the child has a private namespace where it may change the range.
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs only as the namespace child";
    // The pinger's socket is made on this thread, so its namespace is this one.
    ASSERT_EQ(unshare(CLONE_NEWNET), 0) << std::strerror(errno);
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(control, 0);
    // A new network namespace has its loopback interface down, so the flags are read and IFF_UP is
    // set before any ping.
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    ASSERT_EQ(ioctl(control, SIOCGIFFLAGS, &loopback), 0) << std::strerror(errno);
    loopback.ifr_flags |= IFF_UP;
    ASSERT_EQ(ioctl(control, SIOCSIFFLAGS, &loopback), 0) << std::strerror(errno);
    ::close(control);

    // A low bound above the high bound admits no group, so the first run is refused.
    ASSERT_TRUE(writeRange("1 0"));
    Results refused;
    auto first = startRun(QStringLiteral("127.0.0.1"), 3, refused);
    ASSERT_TRUE(waitUntil([&] { return refused.ended(); }));
    expectRefusal(refused);

    // This range admits every group, so the second run is answered.
    ASSERT_TRUE(writeRange("0 2147483647"));
    Results answered;
    auto second = startRun(QStringLiteral("127.0.0.1"), 3, answered);
    ASSERT_TRUE(waitUntil([&] { return answered.ended(); }));
    // One start result, three replies, then the end.
    ASSERT_EQ(answered.statuses(), (QList<qint64>{0, 2, 2, 2, 6}));
    for (int i = 1; i <= 3; ++i) {
        const STDPingItem &reply = answered.items.at(i);
        EXPECT_EQ(reply.ICMPSequence, i - 1);
        EXPECT_GT(reply.timeToLive, 0);
        EXPECT_EQ(reply.dateBytesLength, 64u);
        EXPECT_EQ(reply.IPAddress, "127.0.0.1");
    }
}

TEST(PingSocket, LoopbackRepliesComeBackWithATimeToLiveInAPrivateNetworkNamespace)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "the namespace child runs only its own test";
    // Making the namespace and writing its range need root.
    if (geteuid() != 0)
        GTEST_SKIP() << "making a network namespace and opening its ICMP socket range needs root";
    const ChildTestRun child = runAsChild(kChildVariable, QStringLiteral("PingSocketNamespaceChild.*"), 60000);
    ASSERT_TRUE(child.finished);
    const QString &output = child.output;
    // A system that forbids new namespaces prints this error in the child, which makes the test
    // inconclusive rather than failed.
    if (output.contains(QStringLiteral("Operation not permitted")))
        GTEST_SKIP() << "this system does not let us make a network namespace: " << output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << output.toStdString();
    // Checks that the child really ran its test, not just skipped it.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}
