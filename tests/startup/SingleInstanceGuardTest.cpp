#include "app/SingleInstanceGuard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

TEST(SingleInstanceGuard, ASecondStartAsksTheRunningCopyToComeForward)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    // A socket file left behind by a copy that crashed does not block the start.
    QFile stale(name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstanceGuard first(name);
    QSignalSpy reopen(&first, &SingleInstanceGuard::reopenRequested);
    ASSERT_TRUE(first.becomePrimary());

    SingleInstanceGuard second(name);
    EXPECT_FALSE(second.becomePrimary());
    EXPECT_TRUE(waitUntil([&] { return reopen.count() == 1; }));
}
