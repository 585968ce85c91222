#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

// The program's ways of moving work between threads. Views live on the main
// thread; work that arrives elsewhere reaches them through runOnMain or
// dispatchMainAsync. Calls queued to one receiver keep their order.
namespace Threads {

bool isMainThread();

// Runs the function now when already on the main thread, else queues it there.
void runOnMain(std::function<void()> work);

// Always queues the function to the main thread, even from the main thread.
void dispatchMainAsync(std::function<void()> work);

// As above, but the call is dropped when the context object is gone by the
// time it would run.
void runOnMain(QObject *context, std::function<void()> work);
void dispatchMainAsync(QObject *context, std::function<void()> work);

// Runs the function on the process-wide pool of worker threads.
void runGlobal(std::function<void()> work);
QThreadPool &globalPool();

// Runs the function on the main thread after the delay, unless the context is
// destroyed first.
void runAfter(int delayMs, QObject *context, std::function<void()> work);

} // namespace Threads

// A queue of its own that runs its tasks one after the other, in the order they
// were added, on a worker thread.
class SerialQueue
{
public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void async(std::function<void()> task);
    // Waits until every task added so far has run.
    void waitForIdle();

private:
    QThreadPool m_pool;
    std::atomic<quint64> m_tasksRun{0};
};
