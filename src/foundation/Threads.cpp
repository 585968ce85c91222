#include "foundation/Threads.h"

#include <QCoreApplication>
#include <QThread>

namespace Threads {

bool isMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void dispatchMainAsync(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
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
    globalPool().start(std::move(work));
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
    m_pool.waitForDone();
}

void SerialQueue::async(std::function<void()> task)
{
    m_pool.start(std::move(task));
}

void SerialQueue::waitForIdle()
{
    m_pool.waitForDone();
}
