#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <ostream>

// An upper bound for a web page or the web engine to answer: generous, since
// several engines may start at once on a busy machine; waits end as soon as
// their condition holds.
inline constexpr int kWebTimeoutMs = 60000;

// An upper bound for something that should happen soon: it runs out only when
// the thing hangs, never because a busy machine is slow to get there.
inline constexpr int kWaitTimeoutMs = 30000;

// Under a sanitizer the program's own work runs several times slower: waits
// that stand for how long a user would wait are this many times longer.
#ifdef VANTIKO_SANITIZED
inline constexpr int kSanitizerSlowdown = 4;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

// Runs the event loop until the condition holds or the time runs out; answers
// whether the condition held. The thread sleeps while no event comes: a test
// that waits leaves the CPUs to the work it waits for (and its own main
// thread's CPU time means the work it did). A timer wakes it every few
// milliseconds for conditions that no event announces.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = kWaitTimeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer lookAgain;
    lookAgain.start(5);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The widget that a drag at the point of the window reaches: the one under
// it, or the nearest parent that accepts drops, as the window system routes
// drags; nullptr when nothing there takes drags.
inline QWidget *dragReceiver(QWidget *window, const QPoint &point)
{
    QWidget *widget = window->childAt(point);
    if (!widget)
        widget = window;
    while (widget && !widget->isWindow() && !widget->acceptDrops())
        widget = widget->parentWidget();
    return widget && widget->acceptDrops() ? widget : nullptr;
}

// The child ends with the test process, also when the test process crashes:
// a child left running would keep the test's output open, and ctest would
// wait for it to the test's time-out instead of reporting the crash. Call it
// on the main thread, before starting the child.
void endWithThisProcess(QProcess &process);

// Lets GoogleTest print texts readably in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
