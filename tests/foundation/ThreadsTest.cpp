#include "foundation/NotificationCenter.h"
#include "foundation/Threads.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>
#include <atomic>

namespace {

TEST(Threads, WorkFromOtherThreadsReachesTheMainThreadInOrder)
{
    std::vector<int> order;
    std::atomic<bool> wrongThread = false;
    Threads::runGlobal([&] {
        for (int i = 0; i < 50; ++i)
            Threads::runOnMain([&, i] {
                wrongThread = wrongThread || !Threads::isMainThread();
                order.push_back(i);
            });
    });
    ASSERT_TRUE(waitUntil([&] { return order.size() == 50; }));
    EXPECT_FALSE(wrongThread);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

    bool ranNow = false;
    Threads::runOnMain([&] { ranNow = true; });
    EXPECT_TRUE(ranNow);
    bool queued = false;
    Threads::dispatchMainAsync([&] { queued = true; });
    EXPECT_FALSE(queued);
    EXPECT_TRUE(waitUntil([&] { return queued; }));
}

TEST(Threads, CallsTiedToAGoneContextAreDropped)
{
    bool ran = false;
    auto *context = new QObject;
    Threads::runAfter(1, context, [&] { ran = true; });
    QSemaphore queued;
    Threads::runGlobal([context, &ran, &queued] {
        Threads::runOnMain(context, [&ran] { ran = true; });
        queued.release();
    });
    queued.acquire();
    delete context;
    QThread::msleep(20);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(SerialQueue, RunsTasksOneAfterTheOtherInOrder)
{
    SerialQueue queue;
    std::vector<int> order;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] {
            if (++running > 1)
                overlapped = true;
            order.push_back(i);
            --running;
        });
    queue.waitForIdle();
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_FALSE(overlapped);
}

TEST(NotificationCenter, DeliversToObserversUntilTheyAreGone)
{
    NotificationCenter center;
    QVariantMap received;
    int calls = 0;
    {
        QObject observer;
        center.addObserver(&observer, "FUSwitch", [&](const QVariantMap &info) {
            received = info;
            ++calls;
        });
        center.post("FUSwitch", {{"FUSwitch", true}});
        center.post("Other");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(received.value("FUSwitch").toBool(), true);
    }
    EXPECT_EQ(center.observerCount("FUSwitch"), 0);
    center.post("FUSwitch");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, AnObserverRemovedDuringAPostIsNotCalled)
{
    NotificationCenter center;
    QObject first, second;
    bool secondCalled = false;
    center.addObserver(&first, "N", [&](const QVariantMap &) { center.removeObserver(&second); });
    center.addObserver(&second, "N", [&](const QVariantMap &) { secondCalled = true; });
    center.post("N");
    EXPECT_FALSE(secondCalled);
}

} // namespace
