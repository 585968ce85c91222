// The side windows on a desktop of their own: an X server and a window manager
// started for the test, the pointer driven through the X server as a user's
// (or a remote-desktop tool's) mouse drives it. The windows run in a second
// process of this program, connected to that desktop.
#include "TestSupport.h"

#include "about/KoAboutUsViewController.h"
#include "feedback/KoFeedbackViewController.h"
#include "ui/KoModalWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <functional>
#include <optional>

namespace {

constexpr char kDesktopVariable[] = "VANTIKO_TEST_PRIVATE_DESKTOP";
constexpr int kDesktopTimeoutMs = 30000;

// The window manager in a second process may take a while on a busy machine;
// waits end as soon as their condition holds.
constexpr int kPointerTimeoutMs = 20000;

// Runs xdotool, which moves and clicks the desktop's pointer and reads window
// positions through the X server; answers what it printed, or nothing when it
// failed.
std::optional<QByteArray> xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(kPointerTimeoutMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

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
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            QPointer<KoModalWindow> window = KoModalWindow::presentViewControllerAsModalWindow(c.make(), nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window, kDesktopTimeoutMs));
            // Placed once the window manager has framed it.
            ASSERT_TRUE(waitUntil([&] { return window->frameGeometry() != window->geometry(); }, kDesktopTimeoutMs));
            checkWindow(window);
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static void checkWindow(QWidget *window)
    {
        PointerEvents events(window->windowHandle());
        const QPoint placed = onScreen(window);
        const QPoint placedAsTheWindowKnows = window->mapToGlobal(QPoint());
        // The top-left corner of both windows is bare background.
        const QPoint background = placedAsTheWindowKnows + QPoint(6, 6);
        ASSERT_TRUE(movePointerAndWait(window, events, background));

        // A quick click: press and release reach the X server together.
        ASSERT_TRUE(xdotool({"mousedown", "1", "mouseup", "1"}));
        ASSERT_TRUE(waitUntil([&] { return events.releases == 1; }, kPointerTimeoutMs));
        // Whatever the window asked of the window manager has reached the X
        // server, and so the window manager.
        QGuiApplication::sync();
        ASSERT_TRUE(travelPointer(window, events, background, QPoint(120, 80)));
        const QPoint afterClick = onScreen(window);
        if (afterClick != placed) {
            // The click that ends the window manager's move.
            xdotool({"click", "1"});
            FAIL() << "the window followed the pointer after a click, by " << (afterClick - placed).x() << ", "
                   << (afterClick - placed).y();
        }

        // A press held and dragged moves the window with the pointer. The
        // window manager moves it by the pointer's travel from where the move
        // started, once the pointer had travelled the drag distance.
        ASSERT_TRUE(movePointerAndWait(window, events, background));
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        ASSERT_TRUE(waitUntil([&] { return events.presses == 2; }, kPointerTimeoutMs));
        const QPoint moveStart = background + QPoint(QApplication::startDragDistance() + 2, 0);
        ASSERT_TRUE(movePointerAndWait(window, events, moveStart));
        const QPoint travel(120, 80);
        const QPoint target = onScreen(window) + travel;
        // The window manager takes the pointer over a moment after the move
        // starts, and a motion made before it did moves nothing: the pointer
        // nudges at the end until the window has arrived.
        const auto arrived = [&] { return (onScreen(window) - target).manhattanLength() <= 1; };
        bool dragged = travelPointer(window, events, moveStart, travel);
        for (int nudge = 1; dragged && !arrived() && nudge < 200; ++nudge)
            dragged = movePointerTo(moveStart + travel + QPoint(nudge % 2, 0));
        const QPoint moved = onScreen(window) - placed;
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        EXPECT_TRUE(dragged && arrived()) << "moved by " << moved.x() << ", " << moved.y();
        // Once the move ends the window knows where it is.
        EXPECT_TRUE(waitUntil([&] { return window->mapToGlobal(QPoint()) == placedAsTheWindowKnows + moved; },
                              kPointerTimeoutMs));
    }
};

// Registered only in the second process, which the test below starts.
[[maybe_unused]] const bool registered = [] {
    if (!qEnvironmentVariableIsSet(kDesktopVariable))
        return false;
    testing::RegisterTest("WindowDragOnDesktop", "QuickClicksLeaveEachSideWindowAndHeldDragsMoveIt", nullptr,
                          nullptr, __FILE__, __LINE__, []() -> testing::Test * { return new WindowDragOnDesktop; });
    return true;
}();

// An X server and a window manager of the test's own, stopped with it.
class PrivateDesktop
{
public:
    ~PrivateDesktop()
    {
        for (QProcess *process : {&m_windowManager, &m_server}) {
            process->terminate();
            if (!process->waitForFinished(kDesktopTimeoutMs))
                process->kill();
        }
    }

    // Starts both; answers an error, or an empty text once the window
    // manager runs.
    QString start()
    {
        for (const char *program : {"Xvfb", "openbox", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                return QStringLiteral("%1 is missing (scripts/setup installs it)").arg(program);
        }
        // The server writes the number of a free display once it listens.
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
        if (!waitUntil([&] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; },
                       kDesktopTimeoutMs)
            || !m_server.canReadLine())
            return QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());

        m_windowManager.setProcessEnvironment(environment());
        m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
        // The start-up command runs once the window manager manages the screen.
        m_windowManager.start(QStringLiteral("openbox"), {"--sm-disable", "--startup", "echo window-manager-ready"});
        QByteArray said;
        if (!waitUntil([&] {
                said += m_windowManager.readAll();
                return said.contains("window-manager-ready") || m_windowManager.state() == QProcess::NotRunning;
            }, kDesktopTimeoutMs)
            || m_windowManager.state() == QProcess::NotRunning)
            return QStringLiteral("openbox did not start");
        return QString();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.remove(QStringLiteral("XAUTHORITY"));
        return environment;
    }

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
};

} // namespace

TEST(WindowDrag, UnderAWindowManagerQuickClicksLeaveEachSideWindowAndHeldDragsMoveIt)
{
    PrivateDesktop desktop;
    const QString error = desktop.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    QProcess windows;
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QString::fromLatin1(kDesktopVariable), QStringLiteral("1"));
    windows.setProcessEnvironment(environment);
    windows.setProcessChannelMode(QProcess::MergedChannels);
    windows.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WindowDragOnDesktop.*"});
    const bool finished = waitUntil([&] { return windows.state() == QProcess::NotRunning; }, 4 * kDesktopTimeoutMs);
    if (!finished)
        windows.kill();
    windows.waitForFinished();
    const std::string output = windows.readAll().toStdString();
    EXPECT_TRUE(finished) << output;
    EXPECT_TRUE(windows.exitStatus() == QProcess::NormalExit && windows.exitCode() == 0) << output;
}
