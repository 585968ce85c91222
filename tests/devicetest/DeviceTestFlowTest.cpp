/*
 * Drives the device check end to end through a KoDeviceViewController, with fake sound players, a
 * fake engine that records each call's name and arguments, and status readers fed from fixed text.
 * SetUp installs device names and status readers and builds the controller, and TearDown deletes
 * what is left and restores the readers. Most tests pick steps through the header, reset the
 * recorded calls with callsAfter and compare the engine calls that follow. Engine reports arrive
 * either by calling the controller's delegate methods directly or through the fake engine's fire
 * methods, sometimes from another thread. The last tests present the modal window and follow each
 * way it can close, and what happens to the controller afterwards.
 */
#include "FakeRtcEngine.h"
#include "FakeSoundPlayer.h"
#include "TestSupport.h"
#include "devicetest/KoAudioView.h"
#include "devicetest/KoComputerView.h"
#include "devicetest/KoDeviceHeaderView.h"
#include "devicetest/KoDeviceTestButton.h"
#include "devicetest/KoDeviceViewController.h"
#include "devicetest/KoDeviceWindow.h"
#include "devicetest/KoLHSlider.h"
#include "devicetest/KoMiCroPhoneView.h"
#include "devicetest/KoNetWorkView.h"
#include "devicetest/KoOriginView.h"
#include "devicetest/KoTestErrorView.h"
#include "devicetest/KoVideoView.h"
#include "devicetest/MacStatusTool.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"
#include "ui/KoModalWindow.h"
#include "ui/KoProgressHUD.h"
#include "ui/ViewLayout.h"
#include "ui/WindowEvents.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Between kStatA and kStatB the first and fourth counters each grow by 50 and the rest stay the
// same; the computer test expects this to show as CPU 50.0%.
const QByteArray kStatA = "cpu0 100000000 0 20000000 80000000 0 0 0 0\n";
const QByteArray kStatB = "cpu0 100000050 0 20000000 80000050 0 0 0 0\n";
// MemTotal 8388608 minus MemFree, Buffers, Cached and SReclaimable (5242880 together) leaves
// 3145728, which is the 37.5% the computer test expects.
const QByteArray kMeminfo = "MemTotal: 8388608 kB\nMemFree: 2097152 kB\nBuffers: 524288 kB\n"
                            "Cached: 2097152 kB\nSReclaimable: 524288 kB\n";

// These three stop calls open every step switch, in this order; the tests add each step's own
// entry calls after them.
const QStringList kStops = {"stopPreview", "stopEchoTest", "stopCaptureDeviceTest"};

// The fixture owns the fake players and the fake engine as members, so both exist for the whole
// life of the controller the fixture makes.
class DeviceTestFlow : public testing::Test
{
protected:
    // Device names are set before the controller exists, so the first device listing already sees
    // them.
    void SetUp() override
    {
        engine.setDeviceNames(AgoraMediaDeviceTypeAudioPlayout, {"内置扬声器", "耳机 & 话筒"});
        engine.setDeviceNames(AgoraMediaDeviceTypeAudioRecording, {"内置麦克风"});
        engine.setDeviceNames(AgoraMediaDeviceTypeVideoCapture, {"摄像头"});
        // The computer test expects 75.0% disk use from 1000 and 250, which is (1000 − 250) /
        // 1000.
        feedStatus(kMeminfo, MacStatusTool::DiskSpace{1000, 250});
        controller = new KoDeviceViewController;
        // A 5 ms status interval lets the computer figures arrive within a short wait.
        controller->setStatusIntervalMs(5);
        // The controller's view is built here, before any test reads its subviews or checks
        // visibility against it.
        controller->view();
    }

    void TearDown() override
    {
        // Either pointer may already be null because the controller or window deleted itself;
        // deleting a null pointer does nothing.
        if (window)
            delete window.data();
        delete controller.data();
        // Restores the status readers, so the lambdas installed by feedStatus do not outlive this
        // test.
        MacStatusTool::resetReaders();
    }

    // Each read of /proc/stat alternates between two snapshots.
    void feedStatus(std::optional<QByteArray> meminfo, std::optional<MacStatusTool::DiskSpace> disk)
    {
        // The counter is shared between all copies of the lambda, so the reads keep alternating
        // even after the readers are copied.
        auto reads = std::make_shared<int>(0);
        MacStatusTool::Readers readers;
        readers.procStat = [reads] { return std::optional((*reads)++ % 2 ? kStatB : kStatA); };
        readers.meminfo = [meminfo] { return meminfo; };
        readers.homeFileSystem = [disk] { return disk; };
        MacStatusTool::setReaders(readers);
        // A 1 ms CPU sample interval lets one pair of stat reads finish quickly.
        MacStatusTool::setCPUSampleIntervalMs(1);
    }

    // Shows the test in its modal window, as the main screen does.
    void present()
    {
        // Tests that check closing need the real modal window; the other tests use the
        // controller's view without a window.
        window = KoModalWindow::presentViewControllerAsModalWindow(controller, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // Selecting through the header goes the same way as a button press: the header tells its
    // delegate, which is the controller.
    void select(int index) { controller->viewHeader()->selectedButtonAtIndex(index); }
    // Finds the prompt player by the header image at that step plus "_test.wav"; the header test
    // shows this gives "voice_test.wav" for step 0 and "micphone_test.wav" for step 1. Returns
    // null if no such player was made.
    FakeSoundPlayer *prompt(int index) const
    {
        return players.named(KoDeviceHeaderView::images().at(index) + QStringLiteral("_test.wav"));
    }
    // Clears the recorded calls before running the action, so the list holds only the calls the
    // action made.
    QStringList callsAfter(const std::function<void()> &action)
    {
        engine.clearCalls();
        action();
        return engine.callNames();
    }

    FakeSoundPlayers players;
    FakeRtcEngine engine;
    QPointer<KoDeviceViewController> controller;
    QPointer<KoModalWindow> window;
};

} // namespace

// Only setting up the controller must make it the engine's delegate, set the log parameter and
// show the start page with nothing selected. It must not join a channel.
TEST_F(DeviceTestFlow, StartsOnTheStartPageAsTheEnginesDelegate)
{
    EXPECT_EQ(engine.delegate(), controller.data());
    // The argument is a JSON string; parsing it compares its content instead of its exact text.
    const QJsonObject parameters = QJsonDocument::fromJson(engine.lastArguments("setParameters").value(0).toString().toUtf8()).object();
    EXPECT_EQ(parameters, (QJsonObject{{"rtc.log_filter", 32783}}));
    EXPECT_EQ(controller->currentDisplayView(), controller->viewOrigin());
    EXPECT_FALSE(controller->viewHeader()->selectedIndex());
    EXPECT_FALSE(controller->backgroundView()->isVisibleTo(controller->view()));
    // 150 is the height of the header bar, so the step pages fill the rest of the 600 by 500 area
    // below it.
    EXPECT_EQ(controller->genneraFrame(), QRectF(0, 150, 600, 350));
    EXPECT_FALSE(engine.callNames().contains("joinChannelByToken"));
}

TEST_F(DeviceTestFlow, EachSwitchStopsTheThreeTestsThenRunsTheEntry)
{
    struct Case
    {
        int step;
        QStringList entry;
    };
    // The order matters: each case selects a different step from the one before it, because
    // selecting the step already shown does nothing. Step 4 has no entry calls beyond the three
    // stops.
    const Case cases[] = {
        {1, {"enumerateDevices", "enableAudioVolumeIndication", "startEchoTest"}},
        {2, {"enumerateDevices", "startPreview", "startCaptureDeviceTest"}},
        {3, {"enableLastmileTest"}},
        {4, {}},
        {0, {"enumerateDevices", "getDeviceVolume"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(callsAfter([&] { select(c.step); }), kStops + c.entry) << c.step;
        if (c.step == 1)
            EXPECT_EQ(engine.lastArguments("enableAudioVolumeIndication"), (QVariantList{300, 3}));
        if (c.step == 2)
            EXPECT_EQ(engine.lastArguments("startCaptureDeviceTest").value(0).value<QObject *>(),
                      controller->viewVideo()->viewVideo());
        // The views are stored in step order, so the index in arrayViews matches the step number.
        EXPECT_EQ(controller->currentDisplayView(), controller->arrayViews().at(c.step));
        EXPECT_TRUE(controller->currentDisplayView()->isVisibleTo(controller->view()));
    }

    // The step already shown: nothing runs, no prompt restarts.
    select(2);
    const int plays = prompt(2)->playCount();
    EXPECT_TRUE(callsAfter([&] { select(2); }).isEmpty());
    EXPECT_EQ(prompt(2)->playCount(), plays);
}

TEST_F(DeviceTestFlow, NoDeviceListEndsTheEntryAnEmptyOneGoesOn)
{
    struct Case
    {
        int step;
        int type;
        QString afterList;
        QComboBox *comboBox;
    };
    const Case cases[] = {
        {0, AgoraMediaDeviceTypeAudioPlayout, "getDeviceVolume", controller->viewAudio()->comboBox()},
        {1, AgoraMediaDeviceTypeAudioRecording, "startEchoTest", controller->viewMicroPhone()->comboBox()},
        {2, AgoraMediaDeviceTypeVideoCapture, "startPreview", controller->viewVideo()->comboBox()},
    };
    // Each case first fills the list, then leaves the step, because selecting it again would do
    // nothing. With no device list at all (nullopt) the entry stops before its next call and the
    // list is emptied; an empty list lets the entry go on.
    for (const Case &c : cases) {
        select(c.step);
        ASSERT_GT(c.comboBox->count(), 0);
        // Moves away to any other step; 1 is used for step 0 because 0 would be the same step.
        select(c.step == 0 ? 1 : 0);
        engine.setDevices(c.type, std::nullopt);
        EXPECT_FALSE(callsAfter([&] { select(c.step); }).contains(c.afterList)) << c.step;
        EXPECT_EQ(c.comboBox->count(), 0);
        select(c.step == 0 ? 1 : 0);
        engine.setDevices(c.type, QList<AgoraRtcDeviceInfo>{});
        EXPECT_TRUE(callsAfter([&] { select(c.step); }).contains(c.afterList)) << c.step;
    }
}

TEST_F(DeviceTestFlow, StartListsEachDeviceOnceAndShowsNamesAsTheyAre)
{
    // startTest lists devices twice and selects step 0.
    EXPECT_EQ(callsAfter([&] { controller->startTest(); }).count("enumerateDevices"), 2);
    EXPECT_EQ(controller->viewHeader()->selectedIndex(), 0);
    QComboBox *list = controller->viewAudio()->comboBox();
    ASSERT_EQ(list->count(), 2);
    // The "&" in the name is kept as it is, not read as a shortcut marker.
    EXPECT_EQ(list->itemText(1), QStringLiteral("耳机 & 话筒"));
    EXPECT_EQ(controller->viewAudio()->popTitle(), QStringLiteral("内置扬声器"));
    EXPECT_FALSE(controller->viewOrigin()->isVisibleTo(controller->view()));

    // Only a choice changes the title; filling the list again does not.
    list->setCurrentIndex(1);
    EXPECT_EQ(controller->viewAudio()->popTitle(), QStringLiteral("内置扬声器"));
    // Only the activated signal, which a user's choice sends, updates the title; setCurrentIndex
    // from code sends no activated signal.
    emit list->activated(1);
    EXPECT_EQ(controller->viewAudio()->popTitle(), QStringLiteral("耳机 & 话筒"));
    EXPECT_TRUE(callsAfter([&] { emit list->activated(1); }).isEmpty()) << "a choice tells the engine nothing";
}

TEST_F(DeviceTestFlow, AStepButtonBeforeStartRemovesTheStartPageForGood)
{
    // A real click on the step 2 button, before startTest, must also hide the start page.
    QTest::mouseClick(controller->viewHeader()->buttonAtIndex(2), Qt::LeftButton);
    EXPECT_EQ(controller->viewHeader()->selectedIndex(), 2);
    EXPECT_FALSE(controller->viewOrigin()->isVisibleTo(controller->view()));
    // Going to other steps and coming back to 0 must not bring the start page back.
    select(3);
    select(0);
    EXPECT_FALSE(controller->viewOrigin()->isVisibleTo(controller->view()));
    EXPECT_EQ(controller->currentDisplayView(), controller->viewAudio());
}

TEST_F(DeviceTestFlow, PromptsPlayOnSelectionRewindOnLeavingAndResumeOnRetest)
{
    // The speaker step does not play its music when selected; the later checks depend on that.
    select(0);
    EXPECT_EQ(prompt(0)->playCount(), 0);
    select(2);
    EXPECT_TRUE(prompt(2)->isPlaying());
    // Moves the prompt to 3 s so that the rewind to 0 can be seen.
    prompt(2)->setCurrentTime(3);
    // Reporting that the video cannot play stops the step 2 prompt and rewinds it to 0.
    controller->canNotPlayVideo();
    EXPECT_EQ(prompt(2)->currentTime(), 0);
    EXPECT_FALSE(prompt(2)->isPlaying());
    // reTest plays the current step's prompt again.
    controller->reTest();
    EXPECT_TRUE(prompt(2)->isPlaying());

    select(1);
    EXPECT_FALSE(prompt(2)->isPlaying());
    EXPECT_EQ(prompt(2)->currentTime(), 0);

    select(0);
    // On step 0, reTest must not start the music either.
    controller->reTest();
    EXPECT_EQ(prompt(0)->playCount(), 0) << "the music waits for its own button";
}

TEST_F(DeviceTestFlow, VolumeAndMute)
{
    KoAudioView *page = controller->viewAudio();
    KoLHSlider *slider = page->slider();
    // Argument 1 of the last setDeviceVolume call is the volume sent to the engine.
    const auto engineVolume = [&] { return engine.lastArguments("setDeviceVolume").value(1).toInt(); };

    // A silent speaker at entry: unmuting gives the slider 20 and the engine 16.
    engine.setSpeakerVolume(0);
    select(0);
    EXPECT_TRUE(slider->isMute());
    controller->muteVolume();
    // With no earlier volume, unmuting uses a fixed level: 20 on the slider and 16 sent to the
    // engine.
    EXPECT_EQ(slider->doubleValue(), 20);
    EXPECT_EQ(engineVolume(), 16);

    // 120: mute and unmute restore it on both sides.
    slider->setDoubleValue(120);
    // setDoubleValue does not emit valueChanged (see the slider test), so the signal is sent by
    // hand, as a drag would send it.
    emit slider->valueChanged(slider);
    EXPECT_EQ(engineVolume(), 120);
    controller->muteVolume();
    EXPECT_EQ(slider->doubleValue(), 0);
    EXPECT_EQ(engineVolume(), 0);
    // Muting moves the slider to 0 from code, which sends no valueChanged, so the controller still
    // holds 120 and unmute can return to it.
    EXPECT_EQ(controller->currentSliderValue(), 120) << "moving the slider from code changes nothing else";
    controller->muteVolume();
    EXPECT_EQ(slider->doubleValue(), 120);
    EXPECT_EQ(engineVolume(), 120);

    // Dragged to 0: muted; the button then restores 20 and 16.
    slider->setDoubleValue(0);
    emit slider->valueChanged(slider);
    EXPECT_TRUE(slider->isMute());
    controller->muteVolume();
    EXPECT_EQ(slider->doubleValue(), 20);
    EXPECT_EQ(engineVolume(), 16);

    // A failure status from the engine is no volume.
    engine.setResult("getDeviceVolume", -6);
    controller->initAudioView();
    EXPECT_EQ(controller->currentSliderValue(), 0);
}

TEST_F(DeviceTestFlow, MusicRewindsOnlyOnNotHeardAndTheFailureViewCoversThePage)
{
    select(0);
    KoAudioView *page = controller->viewAudio();
    FakeSoundPlayer *music = prompt(0);
    // Play, set the position to 4 s, then stop and play again; stopping must keep the position.
    page->playOrStopAction(page->buttonPlay());
    music->setCurrentTime(4);
    page->playOrStopAction(page->buttonPlay());
    page->playOrStopAction(page->buttonPlay());
    EXPECT_EQ(music->currentTime(), 4);

    // Only the not-heard report rewinds the music, stops it and unselects the play button, and it
    // shows the failure view for sound.
    controller->canNotPlayAudio();
    EXPECT_EQ(music->currentTime(), 0);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FALSE(page->buttonPlay()->selectState());
    KoTestErrorView *failure = controller->backgroundView();
    EXPECT_TRUE(failure->isVisibleTo(controller->view()));
    EXPECT_TRUE(failure->labelTitle()->text().contains("声音"));
    // The failure view lies over the page.
    const QObjectList children = controller->view()->children();
    // Siblings are painted in child order, so a later child lies above the page.
    EXPECT_GT(children.indexOf(failure), children.indexOf(page));

    // nextTest hides the failure view and moves on to the microphone step.
    controller->nextTest();
    EXPECT_FALSE(failure->isVisibleTo(controller->view()));
    EXPECT_EQ(controller->viewHeader()->selectedIndex(), 1);

    // Reporting that the microphone cannot be heard stops only the echo test; the failure view
    // then names the microphone.
    EXPECT_EQ(callsAfter([&] { controller->canNotPlayMircro(); }), QStringList{"stopEchoTest"});
    EXPECT_TRUE(failure->labelTitle()->text().contains("话筒"));
    // A working microphone stops the echo test, then moves on to step 2, which makes the usual
    // three stops and the camera entry calls.
    EXPECT_EQ(callsAfter([&] { controller->canPlayMircro(); }), (QStringList{"stopEchoTest"} + kStops + QStringList{"enumerateDevices", "startPreview", "startCaptureDeviceTest"}));
    EXPECT_FALSE(failure->isVisibleTo(controller->view()));
    EXPECT_EQ(callsAfter([&] { controller->canNotPlayVideo(); }), (QStringList{"stopPreview", "stopCaptureDeviceTest"}));
    EXPECT_TRUE(failure->labelTitle()->text().contains("摄像头"));
    // Only the first two calls are checked: the capture test is stopped before the preview.
    EXPECT_EQ(callsAfter([&] { controller->canPlayVideo(); }).mid(0, 2), (QStringList{"stopCaptureDeviceTest", "stopPreview"}));
}

TEST_F(DeviceTestFlow, MeterFollowsLevelsFromAnyThread)
{
    select(1);
    QWidget *meter = controller->viewMicroPhone()->imageCurrent();
    // The level is reported from another thread; the meter must still update, so the check waits
    // for the change to arrive on the GUI thread.
    std::thread worker([&] { controller->reportAudioVolumeIndicationOfSpeakers(&engine, {}, 255); });
    worker.join();
    // Level 255 gives the full meter height of 48 (see the meter test).
    EXPECT_TRUE(waitUntil([&] { return meter->height() == 48; }));
    engine.fireAudioVolumeIndication({AgoraRtcAudioVolumeInfo{}}, 128);
    EXPECT_TRUE(waitUntil([&] { return meter->height() == 24; }));
    // The meter's bottom stays at 257 whatever its height, so the bar grows upward.
    EXPECT_EQ(ViewLayout::bottom(meter), 257);
}

TEST_F(DeviceTestFlow, NetworkVerdictsAndTheProbeStopsAfterItsResult)
{
    struct Case
    {
        int quality;
        QString text;
        bool warning;
    };
    // Qualities 0 to 6 each have a text; 0, 4, 5 and 6 show as warnings. Out-of-range values such
    // as 7 and -1 give empty text and no warning.
    const Case cases[] = {
        {0, "未知网络", true},         {1, "您的网络状况极好", false}, {2, "您的网络状况良好", false},
        {3, "您的网络状况一般", false}, {4, "您的网络状况较差", true},  {5, "您的网络状况糟糕", true},
        {6, "您的网络状况糟糕", true},  {7, "", false},                {-1, "", false},
    };
    for (const Case &c : cases) {
        const auto verdict = KoDeviceViewController::verdictForQuality(c.quality);
        EXPECT_EQ(verdict.text, c.text) << c.quality;
        EXPECT_EQ(verdict.isError, c.warning) << c.quality;
    }

    select(3);
    KoNetWorkView *page = controller->viewNetWork();
    // While the probe runs, the animation shows and the next button stays hidden.
    EXPECT_TRUE(page->imageGif()->isVisibleTo(page));
    EXPECT_FALSE(page->buttonNext()->isVisibleTo(page));
    engine.clearCalls();
    // The result can arrive off the GUI thread, so the test waits for the page to show it.
    engine.fireLastmileQuality(4);
    ASSERT_TRUE(waitUntil([&] { return page->buttonNext()->isVisibleTo(page); }));
    EXPECT_EQ(page->labelTitle()->text(), QStringLiteral("您的网络状况较差"));
    EXPECT_TRUE(page->isErrorShown());
    EXPECT_FALSE(page->imageGif()->isVisibleTo(page));
    // After its one result the probe is switched off, and that is the only engine call made.
    EXPECT_EQ(engine.callNames(), QStringList{"disableLastmileTest"});

    QTest::mouseClick(page->buttonNext(), Qt::LeftButton);
    EXPECT_EQ(controller->viewHeader()->selectedIndex(), 4);
}

TEST_F(DeviceTestFlow, ComputerFiguresArriveAndFailedReadsKeepTheLastOnes)
{
    select(4);
    KoComputerView *page = controller->viewComputer();
    // The disk figure is read at once on entering the step; the CPU figure needs two reads and
    // comes later.
    EXPECT_EQ(page->labelHD()->text(), QStringLiteral("硬盘占用：75.0%"));
    ASSERT_TRUE(controller->HUD2());
    EXPECT_TRUE(controller->HUD2()->isShowing());
    // The HUD stays up until the CPU figure leaves its 0% starting text.
    ASSERT_TRUE(waitUntil([&] { return page->labelCPU()->text() != QStringLiteral("CPU占用：0%"); }));
    EXPECT_EQ(page->labelMemory()->text(), QStringLiteral("内存占用：37.5%"));
    EXPECT_DOUBLE_EQ(page->sliderMemory()->doubleValue(), 37.5);
    // The stat lines alternate between kStatA and kStatB, which gives 50.0% (see kStatA).
    EXPECT_EQ(page->labelCPU()->text(), QStringLiteral("CPU占用：50.0%"));
    EXPECT_FALSE(controller->HUD2()->isShowing());

    // Unreadable memory and disk keep the figures shown.
    feedStatus(std::nullopt, std::nullopt);
    controller->reTestComputer();
    // The wait lets several 5 ms status rounds run with the failing readers.
    QTest::qWait(30);
    EXPECT_EQ(page->labelHD()->text(), QStringLiteral("硬盘占用：75.0%"));
    EXPECT_EQ(page->labelMemory()->text(), QStringLiteral("内存占用：37.5%"));

    // The status timer goes on when the step is left, until the window closes.
    select(0);
    // The timer only stops when the window closes (see the closing test).
    EXPECT_TRUE(controller->statusTimer() && controller->statusTimer()->isActive());
}

TEST_F(DeviceTestFlow, EveryClosePathAnnouncesTheCloseOnce)
{
    // The close is announced on a shared signal; counting it shows the announcement is made once,
    // not once per close path.
    QSignalSpy closes(&WindowEvents::instance(), &WindowEvents::windowWillClose);
    present();
    // nextTest with no step selected closes the window instead of moving on.
    controller->nextTest();
    EXPECT_EQ(closes.count(), 1) << "nothing selected: the window closes";

    struct Path
    {
        const char *name;
        std::function<void(KoDeviceViewController *)> close;
    };
    // Each path makes a new controller and window, since the previous one has closed.
    const Path paths[] = {
        {"close button", [](KoDeviceViewController *c) { c->view()->window()->close(); }},
        {"完成检测", [](KoDeviceViewController *c) {
             // On the computer step, buttonCanNot is the "完成检测" button, which ends the check and
             // closes.
             c->viewHeader()->selectedButtonAtIndex(4);
             QTest::mouseClick(c->viewComputer()->buttonCanNot(), Qt::LeftButton);
         }},
        {"next after the last step", [](KoDeviceViewController *c) {
             // startTest selects step 0; four nextTest calls reach step 4 and the window must
             // still be open. Only the fifth one closes it.
             c->startTest();
             for (int step = 0; step < 4; ++step)
                 c->nextTest();
             EXPECT_EQ(c->viewHeader()->selectedIndex(), 4);
             EXPECT_TRUE(c->view()->window()->isVisible());
             c->nextTest();
         }},
    };
    for (const Path &path : paths) {
        closes.clear();
        // The fixture's pointer is replaced; the earlier controller is expected to go away with
        // its closed window, and TearDown only deletes what is still alive.
        controller = new KoDeviceViewController;
        present();
        path.close(controller);
        EXPECT_EQ(closes.count(), 1) << path.name;
        EXPECT_FALSE(window->isVisible()) << path.name;
    }
}

TEST_F(DeviceTestFlow, ClosingStopsEveryTestAndLateResultsReachNobody)
{
    present();
    // Visits steps 4, 2 and 3 so that the status timer, the camera and the network probe have all
    // been started before the close.
    select(4);
    select(2);
    select(3);
    QPointer<QTimer> statusTimer = controller->statusTimer();
    ASSERT_TRUE(statusTimer);
    // The CPU sample interval is raised to 50 ms and only 20 ms pass, so the window closes before
    // that interval has passed.
    MacStatusTool::setCPUSampleIntervalMs(50);
    QTest::qWait(20);

    // The close stops the tests that were started and switches off the probe. It does not stop the
    // preview; that happens when the controller is deleted.
    EXPECT_EQ(callsAfter([&] { window->close(); }),
              (QStringList{"stopEchoTest", "stopCaptureDeviceTest", "disableLastmileTest"}));
    // The status timer is deleted, not just stopped, so the QPointer becomes null.
    EXPECT_FALSE(statusTimer);
    EXPECT_FALSE(controller->viewAudio()->hasTimer());

    // A level or verdict after the close, before the release, changes nothing.
    controller->lastmileQuality(&engine, 1);
    controller->reportAudioVolumeIndicationOfSpeakers(&engine, {}, 255);
    EXPECT_FALSE(controller->viewNetWork()->buttonNext()->isVisibleTo(controller->viewNetWork()));
    EXPECT_EQ(controller->viewMicroPhone()->imageCurrent()->height(), 0);

    // Released: the preview stops and the engine forgets its delegate.
    engine.clearCalls();
    // The controller is deleted later, after the close; only then does it stop the preview and
    // clear the engine's delegate.
    ASSERT_TRUE(waitUntil([&] { return controller.isNull(); }));
    EXPECT_TRUE(engine.callNames().contains("stopPreview"));
    EXPECT_EQ(engine.delegate(), nullptr);
    // Late reports from the engine now have no delegate. The wait lets any queued work run, and
    // the test only passes if nothing touches the deleted controller.
    engine.fireLastmileQuality(2);
    engine.fireAudioVolumeIndication({}, 100);
    QTest::qWait(80);
}

TEST_F(DeviceTestFlow, TheFreeStandingWindowShowsATestOfItsOwn)
{
    // The free-standing window builds its own controller, separate from the fixture's.
    std::unique_ptr<KoDeviceWindow> deviceWindow(create<KoDeviceWindow>(QRectF(0, 0, 600, 500)));
    auto *test = qobject_cast<KoDeviceViewController *>(deviceWindow->contentViewController());
    ASSERT_TRUE(test);
    EXPECT_NE(test, controller.data());
    // Each new controller makes itself the engine's delegate, so the window's controller replaces
    // the fixture's.
    EXPECT_EQ(engine.delegate(), test) << "the newest test gets the engine's reports";
    EXPECT_FALSE(deviceWindow->window()->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(deviceWindow->window()->isVisible());

    // "完成检测" closes it, and the test goes with it: the preview stops.
    QPointer<KoDeviceViewController> ownTest(test);
    // Step 2 is visited first so that a preview is running when the window closes.
    ownTest->viewHeader()->selectedButtonAtIndex(2);
    ownTest->viewHeader()->selectedButtonAtIndex(4);
    engine.clearCalls();
    ownTest->viewComputer()->buttonCanNot()->click();
    EXPECT_FALSE(deviceWindow->window()->isVisible());
    // Closing the window deletes its controller, which stops the preview, and the window's content
    // pointer is then null.
    ASSERT_TRUE(waitUntil([&] { return ownTest.isNull(); }));
    EXPECT_TRUE(engine.callNames().contains("stopPreview"));
    EXPECT_EQ(deviceWindow->contentViewController(), nullptr);
}
