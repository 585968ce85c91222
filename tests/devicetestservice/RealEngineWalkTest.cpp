/*
 * Walks the whole device test end to end with the real QtRtcEngine, pointed at a locally started
 * service. The walk goes through the audio, microphone, video, network and computer steps by
 * calling the controller's verdict methods and clicking its buttons. It ends with the window
 * closed and the engine no longer echo-testing and with camera and microphone closed. The shared
 * engine and the tool's readers are process-wide, so both are set for the walk and reset at its
 * end.
 */
#include "DevServiceProcess.h"
#include "TestSupport.h"
#include "devicetest/KoComputerView.h"
#include "devicetest/KoDeviceHeaderView.h"
#include "devicetest/KoDeviceViewController.h"
#include "devicetest/KoNetWorkView.h"
#include "devicetest/MacStatusTool.h"
#include "kits/rtc/QtRtcEngine.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"
#include "ui/KoModalWindow.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// This program runs as a machine without sound server or camera would.
const bool kNoSoundServer = qputenv("PULSE_SERVER", "unix:/nonexistent/vantiko-no-sound");

} // namespace

// The whole test with the real media engine and the machine's own devices,
// whatever they are, and the network probe against the local service.
TEST(DeviceTestWithTheRealEngine, EveryStepWalksThroughToAVerdictAndTheWindowCloses)
{
    DevServiceProcess service;
    QString error;
    // On failure the service explains why in error, and the test stops there.
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    QtRtcEngineSettings settings;
    settings.mediaUrl = QUrl(QStringLiteral("ws://127.0.0.1:%1/media").arg(service.httpPort()));
    // The last-mile probe and echo timings are set short, so the network step reaches its result
    // within the test's waits.
    settings.lastmileResultWithinMs = 400;
    settings.lastmileIntervalMs = 200;
    settings.lastmilePingSpacingMs = 10;
    settings.echoDelayMs = 50;
    QtRtcEngine engine(QStringLiteral("device-test"), settings);
    // The controller takes its engine from this shared slot, which is cleared again at the end
    // because the engine lives on this stack frame.
    AgoraRtcEngineKit::setSharedEngineForTesting(&engine);
    MacStatusTool::setCPUSampleIntervalMs(100);

    QPointer<KoDeviceViewController> controller = new KoDeviceViewController;
    // The status views refresh every 100 ms, so the computer step shows real figures soon after it
    // opens.
    controller->setStatusIntervalMs(100);
    QPointer<KoModalWindow> window = KoModalWindow::presentViewControllerAsModalWindow(controller, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    controller->startTest();
    controller->muteVolume();
    controller->muteVolume();
    // A pass on the audio step moves the header to step 1.
    controller->canPlayAudio();
    EXPECT_EQ(controller->viewHeader()->selectedIndex(), 1);
    QTest::qWait(100);
    // A failed microphone step, a retest and then a pass still reach step 2.
    controller->canNotPlayMircro();
    controller->reTest();
    controller->canPlayMircro();
    EXPECT_EQ(controller->viewHeader()->selectedIndex(), 2);
    QTest::qWait(100);
    // A failed video verdict followed by nextTest moves on to step 3.
    controller->canNotPlayVideo();
    controller->nextTest();
    EXPECT_EQ(controller->viewHeader()->selectedIndex(), 3);

    KoNetWorkView *network = controller->viewNetWork();
    // The Next button appears only once the network probe has a result, which can take up to 10 s.
    ASSERT_TRUE(waitUntil([&] { return network->buttonNext()->isVisibleTo(network); }, 10000));
    EXPECT_FALSE(network->labelTitle()->text().isEmpty());
    QTest::mouseClick(network->buttonNext(), Qt::LeftButton);
    EXPECT_EQ(controller->viewHeader()->selectedIndex(), 4);

    KoComputerView *computer = controller->viewComputer();
    // The CPU label leaves its initial 0% once the first sample arrives.
    ASSERT_TRUE(waitUntil([&] { return computer->labelCPU()->text() != QStringLiteral("CPU占用：0%"); }, 10000));
    // Memory and disk figures are shown with a decimal point once they have been filled in.
    EXPECT_TRUE(computer->labelMemory()->text().contains('.'));
    EXPECT_TRUE(computer->labelHD()->text().contains('.'));

    // The can-not verdict on the last step ends the test. Both QPointers turning null shows that
    // the window and the controller were destroyed.
    QTest::mouseClick(computer->buttonCanNot(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window.isNull() && controller.isNull(); }));
    EXPECT_FALSE(engine.isEchoTesting());
    EXPECT_FALSE(engine.isCameraOpen());
    EXPECT_FALSE(engine.isMicrophoneOpen());

    // Restores the machine's own readers and drops the shared engine before the local engine goes
    // out of scope.
    MacStatusTool::resetReaders();
    AgoraRtcEngineKit::setSharedEngineForTesting(nullptr);
}
