// The device test opened and closed by the window manager moments later, over
// and over, as a student who opens it by mistake does: whatever its sounds,
// camera and engine were doing, the program lives on.
#include "PrivateDesktop.h"
#include "PrivateSoundServer.h"

#include "devicetest/KoAudioView.h"
#include "devicetest/KoDeviceHeaderView.h"
#include "devicetest/KoDeviceViewController.h"
#include "ui/KoBaseButton.h"
#include "ui/KoModalWindow.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <string>

namespace {

// Cycles of one run; VANTIKO_QUICK_CLOSE_CYCLES asks for a longer run.
int cycleCount()
{
    const int asked = qEnvironmentVariableIntValue("VANTIKO_QUICK_CLOSE_CYCLES");
    return asked > 0 ? asked : 40;
}

constexpr int kLongestDelayMs = 1000;

// What the student has started when the window closes: nothing (the sounds
// still loading), a step with its prompt and its engine test, or the music.
enum class Doing { Nothing, Step, Music, Count };

void startDoing(KoDeviceViewController *controller, Doing doing, int step)
{
    if (doing == Doing::Step) {
        controller->viewHeader()->selectedButtonAtIndex(step);
    } else if (doing == Doing::Music) {
        controller->startTest();
        QTest::mouseClick(controller->viewAudio()->buttonPlay(), Qt::LeftButton);
    }
}

// The window manager's close: Alt+F4 to the active window.
bool closeByWindowManager(QPointer<KoModalWindow> &window)
{
    for (int attempt = 0; attempt < 20 && window; ++attempt) {
        if (!xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (window && waited.elapsed() < 1000)
            QTest::qWait(10);
    }
    return window.isNull();
}

// Runs in the second process only, on the private desktop.
class DeviceTestQuickCloseOnDesktop : public testing::Test
{
protected:
    void TestBody() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QRandomGenerator random(QRandomGenerator::global()->generate());
        const int cycles = cycleCount();
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            const int delayMs = random.bounded(kLongestDelayMs + 1);
            const auto doing = Doing(random.bounded(int(Doing::Count)));
            const int step = random.bounded(KoDeviceHeaderView::kStepCount);
            SCOPED_TRACE(testing::Message() << "cycle " << cycle << ", doing " << int(doing) << " (step " << step
                                            << "), closed after " << delayMs << " ms");
            QElapsedTimer opened;
            opened.start();
            auto *controller = new KoDeviceViewController;
            QPointer<KoModalWindow> window = KoModalWindow::presentViewControllerAsModalWindow(controller, nullptr);
            startDoing(controller, doing, step);
            ASSERT_TRUE(QTest::qWaitForWindowActive(window, kDesktopTimeoutMs));
            QTest::qWait(int(std::max<qint64>(0, delayMs - opened.elapsed())));
            ASSERT_TRUE(closeByWindowManager(window));
        }
        std::printf("closed %d cycles\n", cycles);
    }
};

[[maybe_unused]] const bool registered = [] {
    if (!onPrivateDesktop())
        return false;
    testing::RegisterTest("DeviceTestQuickCloseOnDesktop", "OpenedAndClosedByTheWindowManagerAtOnce", nullptr,
                          nullptr, __FILE__, __LINE__,
                          []() -> testing::Test * { return new DeviceTestQuickCloseOnDesktop; });
    return true;
}();

} // namespace

TEST(DeviceTestQuickClose, OpenedAndClosedAgainWithinASecondOverAndOverTheProgramLivesOn)
{
    // The sounds play on an output, as on a student's computer.
    PrivateSoundServer sound;
    QString soundError;
    ASSERT_TRUE(sound.start(&soundError)) << soundError.toStdString();
    PrivateDesktop desktop;
    const QString error = desktop.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const PrivateDesktop::Run run
        = desktop.runOnDesktop(QStringLiteral("DeviceTestQuickCloseOnDesktop.*"), cycleCount() * 10000 + 60000);
    EXPECT_TRUE(run.finished) << run.output;
    EXPECT_TRUE(run.exitedCleanly) << run.output;
    // The run went through every cycle.
    const std::string closed = "closed " + std::to_string(cycleCount()) + " cycles";
    EXPECT_NE(run.output.find(closed), std::string::npos) << run.output;
}
