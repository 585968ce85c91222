// The side windows dragged by their background on a private desktop.
#include "PrivateDesktop.h"

#include "about/KoAboutUsViewController.h"
#include "devicetest/KoDeviceViewController.h"
#include "feedback/KoFeedbackViewController.h"
#include "ui/KoModalWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTest>
#include <QWindow>

#include <functional>

namespace {

// The window manager in a second process may take a while on a busy machine;
// waits end as soon as their condition holds.
constexpr int kPointerTimeoutMs = 20000;

bool movePointerTo(const QPoint &at)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}).has_value();
}

// Where the window is on the screen now. The window manager moves the frame
// at once but tells the window only when a move ends, so this asks the X
// server rather than the window.
QPoint onScreen(const QWidget *window)
{
    const std::optional<QByteArray> shell
        = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window->winId())});
    QPoint at(-1, -1);
    for (const QByteArray &line : shell.value_or(QByteArray()).split('\n')) {
        if (line.startsWith("X="))
            at.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            at.setY(line.mid(2).toInt());
    }
    return at;
}

// Counts the pointer events that reach the window: while the window manager
// holds the pointer to move a window, none arrive.
class PointerEvents : public QObject
{
public:
    explicit PointerEvents(QWindow *window) { window->installEventFilter(this); }

    int moves = 0;
    int presses = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        moves += event->type() == QEvent::MouseMove;
        presses += event->type() == QEvent::MouseButtonPress;
        releases += event->type() == QEvent::MouseButtonRelease;
        return false;
    }
};

// Moves the pointer to the point and waits until the window sees it there or
// the window moves; false when neither happens.
bool movePointerAndWait(QWidget *window, PointerEvents &events, const QPoint &to)
{
    const int movesBefore = events.moves;
    const QPoint windowBefore = onScreen(window);
    return movePointerTo(to)
        && waitUntil([&] { return events.moves > movesBefore || onScreen(window) != windowBefore; }, kPointerTimeoutMs);
}

// Moves the pointer from the start by the travel in steps, as a hand does,
// each step waiting as above.
bool travelPointer(QWidget *window, PointerEvents &events, const QPoint &from, const QPoint &travel)
{
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        if (!movePointerAndWait(window, events, from + travel * step / kSteps))
            return false;
    }
    return true;
}

// A quick gesture on the window's background, from the point given, whose
// release reaches the window together with what came before it.
struct Gesture
{
    const char *name;
    std::function<bool(const QPoint &from)> perform;
};

const QList<Gesture> &quickGestures()
{
    static const QList<Gesture> gestures = {
        // Press and release reach the X server together.
        {"a quick click", [](const QPoint &) { return xdotool({"mousedown", "1", "mouseup", "1"}).has_value(); }},
        // Press, a 30-pixel move and release sent at once, as remote-desktop
        // and automation tools send them.
        {"a flick",
         [](const QPoint &) {
             return xdotool({"mousedown", "1", "mousemove_relative", "--", "30", "0", "mouseup", "1"}).has_value();
         }},
        // An ordinary 120 ms drag while the program is busy with something
        // else: the whole drag waits in the queue behind the busy moment.
        {"a drag while the program is busy",
         [](const QPoint &from) {
             QProcess drag;
             drag.start(QStringLiteral("xdotool"),
                        {"mousedown", "1", "sleep", "0.04", "mousemove", QString::number(from.x() + 15),
                         QString::number(from.y() + 5), "sleep", "0.04", "mousemove", QString::number(from.x() + 30),
                         QString::number(from.y() + 10), "sleep", "0.04", "mouseup", "1"});
             // Blocks the event loop until the drag is over, and a little longer.
             const bool done = drag.waitForFinished(kPointerTimeoutMs) && drag.exitCode() == 0;
             QThread::msleep(100);
             return done;
         }},
    };
    return gestures;
}

// The windows on the private desktop; run in the second process only.
class WindowDragOnDesktop : public testing::Test
{
protected:
    void TestBody() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        struct Case
        {
            const char *name;
            std::function<KoBaseViewController *()> make;
        };
        const QList<Case> cases = {
            {"Feedback", [] { return new KoFeedbackViewController; }},
            {"About", [] { return new KoAboutUsViewController; }},
            {"Device test", [] { return new KoDeviceViewController; }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            QPointer<KoModalWindow> window = KoModalWindow::presentViewControllerAsModalWindow(c.make(), nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window, kDesktopTimeoutMs));
            // Placed once the window manager has framed it.
            ASSERT_TRUE(waitUntil([&] { return window->frameGeometry() != window->geometry(); }, kDesktopTimeoutMs));
            PointerEvents events(window->windowHandle());
            for (const Gesture &gesture : quickGestures()) {
                SCOPED_TRACE(gesture.name);
                checkGestureLeavesNoMove(window, events, gesture);
            }
            checkHeldDragMovesWindow(window, events);
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The top-left corner of each window is bare background.
    static QPoint background(const QWidget *window) { return window->mapToGlobal(QPoint(6, 6)); }

    // Once the gesture is over, the pointer moves on its own and the window
    // stays where the gesture left it.
    static void checkGestureLeavesNoMove(QWidget *window, PointerEvents &events, const Gesture &gesture)
    {
        const QPoint from = background(window);
        const QPoint knownToScreen = onScreen(window) - window->mapToGlobal(QPoint());
        ASSERT_TRUE(movePointerAndWait(window, events, from));
        const int releasesBefore = events.releases;
        ASSERT_TRUE(gesture.perform(from));
        // A window manager's move that started after the release swallows it.
        EXPECT_TRUE(waitUntil([&] { return events.releases == releasesBefore + 1; }, kPointerTimeoutMs))
            << "the release did not reach the window";
        // Whatever the window asked of the window manager has reached the X
        // server, and so the window manager.
        QGuiApplication::sync();
        QTest::qWait(50);
        const QPoint rest = onScreen(window);
        // Away from where each gesture ends.
        const QPoint pointer = from + QPoint(40, 20);
        ASSERT_TRUE(movePointerAndWait(window, events, pointer));
        ASSERT_TRUE(travelPointer(window, events, pointer, QPoint(120, 80)));
        const QPoint followed = onScreen(window) - rest;
        if (!followed.isNull()) {
            // The click that ends the window manager's move.
            xdotool({"click", "1"});
            FAIL() << "the window followed the pointer afterwards, by " << followed.x() << ", " << followed.y();
        }
        // The window knows where it is before the next gesture starts there.
        ASSERT_TRUE(waitUntil([&] { return window->mapToGlobal(QPoint()) + knownToScreen == rest; },
                              kPointerTimeoutMs));
    }

    // A press held and dragged moves the window with the pointer: once the
    // pointer has travelled the drag distance the window moves, and the
    // pressed point stays under the pointer to the end.
    static void checkHeldDragMovesWindow(QWidget *window, PointerEvents &events)
    {
        const QPoint placed = onScreen(window);
        const QPoint placedAsTheWindowKnows = window->mapToGlobal(QPoint());
        const QPoint from = background(window);
        ASSERT_TRUE(movePointerAndWait(window, events, from));
        const int pressesBefore = events.presses;
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        ASSERT_TRUE(waitUntil([&] { return events.presses == pressesBefore + 1; }, kPointerTimeoutMs));
        const QPoint moveStart = from + QPoint(QApplication::startDragDistance() + 2, 0);
        const QPoint travel = travelOnScreen(window, moveStart - from, QPoint(120, 80));
        // Where the window is once the window manager has applied what the
        // window asked for, with the pressed point under the pointer.
        const auto reached = [&](const QPoint &pointer) {
            return waitUntil([&] { return (onScreen(window) - (placed + pointer - from)).manhattanLength() <= 1; },
                             kPointerTimeoutMs);
        };
        ASSERT_TRUE(movePointerAndWait(window, events, moveStart));
        const bool started = reached(moveStart);
        const bool dragged = travelPointer(window, events, moveStart, travel);
        const bool arrived = dragged && reached(moveStart + travel);
        const QPoint moved = onScreen(window) - placed;
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        const QPoint expected = moveStart + travel - from;
        EXPECT_TRUE(started) << "the window did not start to move";
        EXPECT_TRUE(arrived) << "moved by " << moved.x() << ", " << moved.y() << " where the pointer moved it by "
                             << expected.x() << ", " << expected.y();
        // Once the move ends the window knows where it is.
        EXPECT_TRUE(waitUntil([&] { return window->mapToGlobal(QPoint()) == placedAsTheWindowKnows + moved; },
                              kPointerTimeoutMs));
    }

    // The pointer's travel, turned along each axis where the window would
    // leave the screen otherwise: the window manager placed it anywhere, and
    // one that keeps windows on the screen stops it at the edge.
    static QPoint travelOnScreen(const QWidget *window, const QPoint &beforeTravel, QPoint travel)
    {
        const QRect screen = window->screen()->geometry();
        const QRect frame = window->frameGeometry().translated(beforeTravel);
        if (!screen.contains(frame.translated(travel.x(), 0)))
            travel.setX(-travel.x());
        if (!screen.contains(frame.translated(0, travel.y())))
            travel.setY(-travel.y());
        return travel;
    }
};

// Registered only in the second process, which the test below starts.
[[maybe_unused]] const bool registered = [] {
    if (!onPrivateDesktop())
        return false;
    testing::RegisterTest("WindowDragOnDesktop", "QuickGesturesLeaveEachSideWindowAndHeldDragsMoveIt", nullptr,
                          nullptr, __FILE__, __LINE__, []() -> testing::Test * { return new WindowDragOnDesktop; });
    return true;
}();

} // namespace

TEST(WindowDrag, UnderAWindowManagerQuickGesturesLeaveEachSideWindowAndHeldDragsMoveIt)
{
    PrivateDesktop desktop;
    const QString error = desktop.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const PrivateDesktop::Run run = desktop.runOnDesktop(QStringLiteral("WindowDragOnDesktop.*"), 8 * kDesktopTimeoutMs);
    EXPECT_TRUE(run.finished) << run.output;
    EXPECT_TRUE(run.exitedCleanly) << run.output;
}
