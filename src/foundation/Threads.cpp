#include "foundation/Threads.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

#if defined(__SANITIZE_THREAD__)
#define VANTIKO_THREAD_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VANTIKO_THREAD_CHECKER 1
#endif
#endif

namespace {

// The toolkit hands a call to another thread behind locks of its own, which a
// thread checker does not see (the toolkit is not built for it). Each call
// handed over carries a release made where it is handed over and an acquire
// made where it runs, so that what the giving thread did before is seen as
// done before the call, as it is. Only a build for the thread checker pays
// for it: elsewhere the toolkit's own locks order the two threads.
std::function<void()> handedOver(std::function<void()> work)
{
#if defined(VANTIKO_THREAD_CHECKER)
    auto given = std::make_shared<std::atomic_bool>();
    given->store(true, std::memory_order_release);
    return [given, work = std::move(work)] {
        given->load(std::memory_order_acquire);
        work();
    };
#else
    return work;
#endif
}

} // namespace

namespace Threads {

bool isMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void dispatchMainAsync(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), handedOver(std::move(work)), Qt::QueuedConnection);
}

void runOnMain(std::function<void()> work)
{
    if (isMainThread())
        work();
    else
        dispatchMainAsync(std::move(work));
}

void dispatchMainAsync(QObject *context, std::function<void()> work)
{
    QPointer<QObject> guard(context);
    dispatchMainAsync([guard, work = std::move(work)] {
        if (guard)
            work();
    });
}

void runOnMain(QObject *context, std::function<void()> work)
{
    if (isMainThread()) {
        if (context)
            work();
        return;
    }
    dispatchMainAsync(context, std::move(work));
}

QThreadPool &globalPool()
{
    return *QThreadPool::globalInstance();
}

void runGlobal(std::function<void()> work)
{
    globalPool().start(handedOver(std::move(work)));
}

void runAfter(int delayMs, QObject *context, std::function<void()> work)
{
    QPointer<QObject> guard(context);
    runOnMain([=] {
        if (guard)
            QTimer::singleShot(delayMs, guard.data(), work);
    });
}

} // namespace Threads

SerialQueue::SerialQueue()
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

SerialQueue::~SerialQueue()
{
    waitForIdle();
}

void SerialQueue::async(std::function<void()> task)
{
    m_pool.start([this, task = handedOver(std::move(task))] {
        task();
        m_tasksRun.fetch_add(1, std::memory_order_release);
    });
}

void SerialQueue::waitForIdle()
{
    m_pool.waitForDone();
    // What the tasks did is seen as done (the pool's wait is not seen).
    m_tasksRun.load(std::memory_order_acquire);
}
