#include "foundation/NotificationCenter.h"
#include "foundation/Threads.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <vector>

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

// A board's shape as the program moves it between threads: its points are made
// where the room state is read (a worker), its place on the layer is worked out
// where the layer is drawn (the layer's queue), and the main thread looks at both.
struct BoardShape
{
    std::vector<QPoint> points;
    QRect layerBounds;
    bool operator==(const BoardShape &) const = default;
};

constexpr int kBoardShapes = 100;
constexpr int kPointsPerShape = 1000;

std::vector<BoardShape> makeBoardShapes()
{
    std::vector<BoardShape> shapes(kBoardShapes);
    for (int s = 0; s < kBoardShapes; ++s)
        for (int p = 0; p < kPointsPerShape; ++p)
            shapes[s].points.push_back({s * 7 + p, s * 3 + p / 4});
    return shapes;
}

void placeOnLayer(std::vector<BoardShape> &shapes)
{
    for (BoardShape &shape : shapes) {
        QRect bounds;
        for (const QPoint &point : shape.points)
            bounds |= QRect(point, QSize(1, 1));
        shape.layerBounds = bounds;
    }
}

// What a worker or a queue did before handing back to the main thread is seen
// there as done before, by the thread checker too. The main thread reads in the
// test's own frames: the checker's suppressions hide any report whose stack
// passes through the toolkit, and every stack on a worker starts in the
// toolkit's thread. So the board is large enough that, by the time the main
// thread reads, the checker has forgotten where a worker wrote the first
// shapes: a report that cannot name that place is not suppressed.
TEST(Threads, ABoardMadeOnAWorkerAndPlacedOnALayerQueueIsSeenWholeOnTheMainThread)
{
    const std::vector<BoardShape> expectedBoard = makeBoardShapes();
    std::vector<BoardShape> board;
    bool boardArrived = false;
    Threads::runGlobal([&] {
        std::vector<BoardShape> made = makeBoardShapes();
        Threads::dispatchMainAsync([&, made = std::move(made)]() mutable {
            board = std::move(made);
            boardArrived = true;
        });
    });
    ASSERT_TRUE(waitUntil([&] { return boardArrived; }));
    ASSERT_EQ(board, expectedBoard);

    SerialQueue layerQueue;
    layerQueue.async([&] { placeOnLayer(board); });
    layerQueue.waitForIdle();
    std::vector<BoardShape> placedBoard = expectedBoard;
    placeOnLayer(placedBoard);
    EXPECT_EQ(board, placedBoard);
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
