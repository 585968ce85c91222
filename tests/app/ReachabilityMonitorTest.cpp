/*
 * Checks that starting the system monitor reports nothing synchronously, then delivers exactly one
 * report whose status lies within the enum's range and matches status().
 */
#include "foundation/ReachabilityMonitor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

TEST(SystemReachabilityMonitor, ReportsTheCurrentStatusOnceAfterStarting)
{
    SystemReachabilityMonitor monitor;
    QList<int> reports;
    monitor.setReachabilityStatusChangeBlock([&](int status) { reports.append(status); });
    monitor.startMonitoring();
    EXPECT_TRUE(reports.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
    // The extra 50 ms gives a second, unwanted report time to arrive before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first() >= ReachabilityMonitor::NotReachable
                && reports.first() <= ReachabilityMonitor::ReachableViaWiFi);
    EXPECT_EQ(monitor.status(), reports.first());
}

} // namespace
