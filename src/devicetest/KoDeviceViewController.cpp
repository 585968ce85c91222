/*
 * Runs the device test window: it loads a root view, the step bar, a start page, five step pages
 * and an error page, then leads the student through the speaker, microphone, camera, network and
 * computer steps. Selecting a step in the bar calls back deviceHeaderViewselectedTestButton, which
 * swaps the page, stops the engine's running tests and calls that step's init method. Answer
 * buttons either advance with nextTest or show the error page, whose buttons retest or go on. The
 * engine, the status timer and m_closed are shared state; viewWillDisappear sets m_closed once, so
 * that late engine and timer callbacks stop touching the pages.
 */
#include "devicetest/KoDeviceViewController.h"

#include "VantikoConfig.h"
#include "devicetest/KoAudioView.h"
#include "devicetest/KoComputerView.h"
#include "devicetest/KoDeviceHeaderView.h"
#include "devicetest/KoDeviceTestButton.h"
#include "devicetest/KoLHSlider.h"
#include "devicetest/KoMiCroPhoneView.h"
#include "devicetest/KoNetWorkView.h"
#include "devicetest/KoOriginView.h"
#include "devicetest/KoTestErrorView.h"
#include "devicetest/KoVideoView.h"
#include "devicetest/MacStatusTool.h"
#include "foundation/Threads.h"
#include "ui/BundleImage.h"
#include "ui/FixedSizeWindow.h"
#include "ui/KoBaseButton.h"
#include "ui/KoBaseWindow.h"
#include "ui/KoFlippedView.h"
#include "ui/KoModalWindow.h"
#include "ui/ViewLayout.h"

#include <QComboBox>
#include <QTextEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QTimer>

#include <algorithm>

namespace {

// The engine's device kinds, passed to enumerateDevices and to the volume calls.
constexpr int kSpeakerType = AgoraMediaDeviceTypeAudioPlayout;
constexpr int kMicrophoneType = AgoraMediaDeviceTypeAudioRecording;
constexpr int kCameraType = AgoraMediaDeviceTypeVideoCapture;
// Restored on unmuting a speaker that was silent: the slider shows 20 while
// the engine gets 16, until the slider is moved again.
constexpr float kUnmuteSliderValue = 20;
constexpr int kUnmuteEngineVolume = 16;
constexpr int kLogFilter = 32783;

} // namespace

KoDeviceViewController::KoDeviceViewController(QObject *parent)
    : KoBaseViewController(parent)
{
}

KoDeviceViewController::~KoDeviceViewController()
{
    // Whatever closed the window, nothing the test started keeps running.
    viewWillDisappear();
    // viewWillDisappear does not stop the preview, so it is stopped here as well.
    if (m_rtcEngine) {
        m_rtcEngine->stopPreview();
        m_rtcEngine->stopEchoTest();
    }
    m_rtcEngine = nullptr;
}

void KoDeviceViewController::loadView()
{
    setView(create<KoFlippedView>(QRectF(0, 0, kViewWidth, kViewHeight)));
}

void KoDeviceViewController::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
    initAgora();
    m_arrayDeviceInfo.clear();
    m_arrayDeviceInfoMircroPhone.clear();
    m_arrayDeviceInfoVideo.clear();
    setUI();
}

void KoDeviceViewController::initAgora()
{
    // A second call keeps the existing engine.
    if (m_rtcEngine)
        return;
    m_rtcEngine = AgoraRtcEngineKit::sharedEngineWithAppId(QString::fromUtf8(VantikoConfig::kAppId), this);
    if (m_rtcEngine) {
        // Sent as the compact JSON text of a one-key object, the form passed to setParameters
        // here.
        const QJsonObject parameters{{QStringLiteral("rtc.log_filter"), kLogFilter}};
        m_rtcEngine->setParameters(QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact)));
    }
}

void KoDeviceViewController::setUpWindow()
{
    // UniqueConnection below keeps a repeated setUpWindow from connecting willClose twice.
    FixedSizeWindow::setUpWindow(view(), QSize(kViewWidth, kViewHeight));
    // The closing steps run as the window is about to close, whichever way.
    if (auto *window = qobject_cast<KoBaseWindow *>(view()->window()))
        connect(window, &KoBaseWindow::willClose, this, &KoDeviceViewController::viewWillDisappear,
                Qt::UniqueConnection);
}

void KoDeviceViewController::setUI()
{
    QWidget *root = view();
    m_viewHeader = create<KoDeviceHeaderView>(QRectF(0, 0, root->width(), kHeaderHeight), root);
    m_viewHeader->setDelegate(this);

    // Every page shares this frame: the full width, below the bar, down to kViewHeight.
    m_genneraFrame = QRectF(0, kHeaderHeight, root->width(), kViewHeight - kHeaderHeight);
    m_viewAudio = create<KoAudioView>(m_genneraFrame, root);
    m_viewMicroPhone = create<KoMiCroPhoneView>(m_genneraFrame, root);
    m_viewVideo = create<KoVideoView>(m_genneraFrame, root);
    m_viewNetWork = create<KoNetWorkView>(m_genneraFrame, root);
    m_viewComputer = create<KoComputerView>(m_genneraFrame, root);
    // The order must match the bar's step indices 0 to 4, because the selection callback picks
    // pages by index.
    m_arrayViews = {m_viewAudio, m_viewMicroPhone, m_viewVideo, m_viewNetWork, m_viewComputer};
    for (KoBaseTestView *page : std::as_const(m_arrayViews))
        page->hide();

    m_viewOrigin = create<KoOriginView>(m_genneraFrame, root);
    // The start page is shown first and counts as the current page, so the first step switch hides
    // it.
    m_currentDisplayView = m_viewOrigin;

    // Created after the pages, so it lies above them; step pages are later stacked under it.
    m_backgroundView = create<KoTestErrorView>(m_genneraFrame, root);
    m_backgroundView->hide();
    // The step bar's arrow reaches below the bar, over the page.
    m_viewHeader->indicator()->raise();
    wirePages();
}

void KoDeviceViewController::wirePages()
{
    connect(m_viewOrigin->buttonStartTest(), &QAbstractButton::clicked, this, &KoDeviceViewController::startTest);

    // A choice in the speaker list; insertions report no choice.
    connect(m_viewAudio->comboBox(), &QComboBox::activated, this,
            &KoDeviceViewController::comboBoxSelectionDidChange);
    connect(m_viewAudio->slider(), &KoLHSlider::valueChanged, this, &KoDeviceViewController::valueChanged);
    connect(m_viewAudio->buttonMute(), &QAbstractButton::clicked, this, &KoDeviceViewController::muteVolume);
    connect(m_viewAudio->buttonCan(), &QAbstractButton::clicked, this, &KoDeviceViewController::canPlayAudio);
    connect(m_viewAudio->buttonCanNot(), &QAbstractButton::clicked, this, &KoDeviceViewController::canNotPlayAudio);
    // The speaker page plays the bar's step-0 sound, which the bar itself does not play on
    // selection.
    m_viewAudio->setPlayer(m_viewHeader->audioPlayerAtIndex(0));

    connect(m_viewMicroPhone->buttonCan(), &QAbstractButton::clicked, this, &KoDeviceViewController::canPlayMircro);
    connect(m_viewMicroPhone->buttonCanNot(), &QAbstractButton::clicked, this,
            &KoDeviceViewController::canNotPlayMircro);
    connect(m_viewVideo->buttonCan(), &QAbstractButton::clicked, this, &KoDeviceViewController::canPlayVideo);
    connect(m_viewVideo->buttonCanNot(), &QAbstractButton::clicked, this, &KoDeviceViewController::canNotPlayVideo);
    connect(m_viewNetWork->buttonNext(), &QAbstractButton::clicked, this, &KoDeviceViewController::canPlayNetwork);
    connect(m_viewComputer->buttonCan(), &QAbstractButton::clicked, this, &KoDeviceViewController::reTestComputer);
    connect(m_viewComputer->buttonCanNot(), &QAbstractButton::clicked, this, &KoDeviceViewController::finishTest);
    connect(m_backgroundView->buttonReTest(), &QAbstractButton::clicked, this, &KoDeviceViewController::reTest);
    connect(m_backgroundView->buttonNext(), &QAbstractButton::clicked, this, &KoDeviceViewController::nextTest);
}

// ---- The flow -------------------------------------------------------------

void KoDeviceViewController::startTest()
{
    view();
    m_viewOrigin->hide();
    initAudioView();
    // Selecting step 0 reaches the delegate callback, which shows the speaker page.
    m_viewHeader->selectedButtonAtIndex(0);
}

void KoDeviceViewController::deviceHeaderViewselectedTestButton(KoDeviceTestButton *, int index)
{
    // Indices that have no page are ignored.
    if (index < 0 || index >= m_arrayViews.size())
        return;
    m_backgroundView->hide();
    // Step pages reset through removeFromSuperview (the speaker page stops its music); the start
    // page is only hidden.
    if (auto *page = qobject_cast<KoBaseTestView *>(m_currentDisplayView.data()))
        page->removeFromSuperview();
    else if (m_currentDisplayView)
        m_currentDisplayView->hide();

    KoBaseTestView *page = m_arrayViews.at(index);
    ViewLayout::setFrame(page, m_genneraFrame);
    page->show();
    // Keeps the error view above the new page.
    page->stackUnder(m_backgroundView);
    m_currentDisplayView = page;

    // Whatever the previous step started is stopped before the next step starts its own.
    if (m_rtcEngine) {
        m_rtcEngine->stopPreview();
        m_rtcEngine->stopEchoTest();
        m_rtcEngine->stopCaptureDeviceTest();
    }
    runEntryOfStep(index);
}

void KoDeviceViewController::runEntryOfStep(int index)
{
    switch (index) {
    case 0:
        initAudioView();
        break;
    case 1:
        initMicroPhoneView();
        break;
    case 2:
        initVideoView();
        break;
    case 3:
        initNetworkView();
        break;
    case 4:
        initComputerView();
        break;
    default:
        break;
    }
}

void KoDeviceViewController::nextTest()
{
    m_backgroundView->hide();
    // On the last step there is no next step, so the window closes.
    if (m_viewHeader->canNextStep())
        m_viewHeader->nextStep();
    else
        closeWindow();
}

void KoDeviceViewController::reTest()
{
    m_backgroundView->hide();
    const std::optional<int> selected = m_viewHeader->selectedIndex();
    if (!selected)
        return;
    // Runs the step's entry again and replays its prompt, except for step 0, whose sound is the
    // play button's music.
    runEntryOfStep(*selected);
    if (*selected != 0)
        m_viewHeader->playerState(true);
}

void KoDeviceViewController::reTestComputer()
{
    reTest();
}

void KoDeviceViewController::finishTest()
{
    closeWindow();
}

void KoDeviceViewController::closeWindow()
{
    KoModalWindow::dismissController(this);
}

void KoDeviceViewController::viewWillDisappear()
{
    // Both the destructor and the window's willClose come here. The flag lets only the first call
    // run, and later callbacks check it.
    if (m_closed)
        return;
    m_closed = true;
    // The camera light and the network probe go off with the window.
    if (m_rtcEngine) {
        m_rtcEngine->stopEchoTest();
        m_rtcEngine->stopCaptureDeviceTest();
        m_rtcEngine->disableLastmileTest();
    }
    // Before the view is loaded, the speaker page does not exist.
    if (isViewLoaded())
        m_viewAudio->cancleTimer();
    cancleStatusTimer();
}

bool KoDeviceViewController::fillDeviceList(KoDeviceListPage *page, int type, QList<AgoraRtcDeviceInfo> &kept)
{
    // Cleared first, so the list is left empty when the engine is missing or enumeration fails.
    page->comboBox()->clear();
    const std::optional<QList<AgoraRtcDeviceInfo>> devices =
        m_rtcEngine ? m_rtcEngine->enumerateDevices(type) : std::nullopt;
    // A false return makes callers stop before they use m_rtcEngine, which is why they do not test
    // it for null afterwards.
    if (!devices)
        return false;
    kept = *devices;
    for (int j = 0; j < kept.size(); ++j) {
        const QString &name = kept.at(j).deviceName;
        // The first device's name becomes the face title. An empty list leaves the title as it was
        // and still returns true.
        if (j == 0)
            page->setPopTitle(name);
        page->comboBox()->insertItem(j, name);
        page->comboBox()->setItemData(j, int(Qt::AlignCenter), Qt::TextAlignmentRole);
    }
    return true;
}

// ---- Speaker --------------------------------------------------------------

void KoDeviceViewController::initAudioView()
{
    view();
    if (!fillDeviceList(m_viewAudio, kSpeakerType, m_arrayDeviceInfo))
        return;
    // A failure status is no volume: the slider starts at 0.
    m_currentVolume = float(std::clamp(m_rtcEngine->getDeviceVolume(kSpeakerType), 0, 255));
    const float volume = m_currentVolume * 255 / 255;
    showMuteState(volume == 0);
    m_currentSliderValue = volume;
    m_viewAudio->slider()->setDoubleValue(volume);
}

void KoDeviceViewController::showMuteState(bool muted)
{
    m_viewAudio->buttonMute()->setImage(
        BundleImage::imageNamed(muted ? QStringLiteral("voice_pic2") : QStringLiteral("voice_pic1")));
    m_viewAudio->slider()->setIsMute(muted);
}

void KoDeviceViewController::setSpeakerVolume(int volume)
{
    if (m_rtcEngine)
        m_rtcEngine->setDeviceVolume(kSpeakerType, volume);
}

void KoDeviceViewController::valueChanged(KoLHSlider *slider)
{
    // A slider moved to 0 shows the muted icon and state, and the engine gets a volume of 0.
    const int volume = slider->intValue();
    m_currentSliderValue = float(volume);
    showMuteState(volume == 0);
    setSpeakerVolume(volume);
}

void KoDeviceViewController::muteVolume()
{
    KoLHSlider *slider = m_viewAudio->slider();
    // Three cases: mute; unmute to the last chosen value; or, when that value is 0, unmute using
    // the fixed restore values.
    if (!slider->isMute()) {
        // The chosen volume stays in currentSliderValue for the restore.
        m_viewAudio->buttonMute()->setImage(BundleImage::imageNamed(QStringLiteral("voice_pic2")));
        setSpeakerVolume(0);
        slider->setDoubleValue(0);
        slider->setIsMute(true);
    } else if (m_currentSliderValue != 0) {
        m_viewAudio->buttonMute()->setImage(BundleImage::imageNamed(QStringLiteral("voice_pic1")));
        slider->setDoubleValue(m_currentSliderValue);
        setSpeakerVolume(int(m_currentSliderValue * 255 / 255));
        slider->setIsMute(false);
    } else {
        m_currentSliderValue = kUnmuteSliderValue;
        setSpeakerVolume(kUnmuteEngineVolume);
        slider->setDoubleValue(m_currentSliderValue);
        m_viewAudio->buttonMute()->setImage(BundleImage::imageNamed(QStringLiteral("voice_pic1")));
        slider->setIsMute(false);
    }
}

void KoDeviceViewController::comboBoxSelectionDidChange()
{
    QComboBox *comboBox = m_viewAudio->comboBox();
    // With an empty list there is no current text to show.
    if (comboBox->count() > 0)
        m_viewAudio->setPopTitle(comboBox->currentText());
}

void KoDeviceViewController::canPlayAudio()
{
    m_viewAudio->resetAudioView();
    m_backgroundView->hide();
    nextTest();
}

void KoDeviceViewController::canNotPlayAudio()
{
    // The error view gets the step's index: 0 here, while the microphone and camera handlers pass
    // 1 and 2.
    m_backgroundView->refreshLabel(0);
    m_viewAudio->resetAudioView();
    m_viewHeader->resetCurrentAudioPlayer();
}

// ---- Microphone -----------------------------------------------------------

void KoDeviceViewController::initMicroPhoneView()
{
    view();
    if (!fillDeviceList(m_viewMicroPhone, kMicrophoneType, m_arrayDeviceInfoMircroPhone))
        return;
    // Asks the engine for volume reports, which arrive in reportAudioVolumeIndicationOfSpeakers
    // and drive the page's meter.
    m_rtcEngine->enableAudioVolumeIndication(300, 3);
    // The echo test plays back what the microphone records; its result callback is ignored.
    m_rtcEngine->startEchoTest([](const QString &, quint64, int) {});
}

void KoDeviceViewController::reportAudioVolumeIndicationOfSpeakers(AgoraRtcEngineKit *,
                                                                   const QList<AgoraRtcAudioVolumeInfo> &,
                                                                   int totalVolume)
{
    // The engine's callback is moved onto the main thread before the page is touched, and ignored
    // once the window is closing.
    Threads::runOnMain(this, [this, totalVolume] {
        if (!m_closed && m_viewMicroPhone)
            m_viewMicroPhone->setMeterHeight(KoMiCroPhoneView::meterHeightForVolume(totalVolume));
    });
}

void KoDeviceViewController::canPlayMircro()
{
    m_backgroundView->hide();
    if (m_rtcEngine)
        m_rtcEngine->stopEchoTest();
    nextTest();
}

void KoDeviceViewController::canNotPlayMircro()
{
    if (m_rtcEngine)
        m_rtcEngine->stopEchoTest();
    m_backgroundView->refreshLabel(1);
    m_viewHeader->resetCurrentAudioPlayer();
}

// ---- Camera ---------------------------------------------------------------

void KoDeviceViewController::initVideoView()
{
    view();
    if (!fillDeviceList(m_viewVideo, kCameraType, m_arrayDeviceInfoVideo))
        return;
    m_rtcEngine->startPreview();
    // The camera's picture is drawn into the page's video view.
    m_rtcEngine->startCaptureDeviceTest(m_viewVideo->viewVideo());
}

void KoDeviceViewController::canPlayVideo()
{
    m_backgroundView->hide();
    // Only the capture test stops here; the preview stops when the next step is selected.
    if (m_rtcEngine)
        m_rtcEngine->stopCaptureDeviceTest();
    nextTest();
}

void KoDeviceViewController::canNotPlayVideo()
{
    if (m_rtcEngine) {
        m_rtcEngine->stopPreview();
        m_rtcEngine->stopCaptureDeviceTest();
    }
    m_backgroundView->refreshLabel(2);
    m_viewHeader->resetCurrentAudioPlayer();
}

// ---- Network --------------------------------------------------------------

void KoDeviceViewController::initNetworkView()
{
    view();
    if (m_rtcEngine)
        m_rtcEngine->enableLastmileTest();
    // The page shows its testing state until lastmileQuality delivers a result.
    m_viewNetWork->showTesting();
}

void KoDeviceViewController::lastmileQuality(AgoraRtcEngineKit *engine, int quality)
{
    // Results that arrive after closing are dropped.
    if (m_closed)
        return;
    showResultWithLastmileQuality(quality);
    // The probe is turned off after its first result, so each entry into the step shows one
    // verdict.
    if (engine)
        engine->disableLastmileTest();
}

KoDeviceViewController::NetworkVerdict KoDeviceViewController::verdictForQuality(int quality)
{
    // Compared without sign: a negative quality is beyond the table.
    switch (unsigned(quality)) {
    // 0 counts as an error, like 4 to 6; 1 to 3 do not.
    case 0:
        return {QStringLiteral("未知网络"), true};
    case 1:
        return {QStringLiteral("您的网络状况极好"), false};
    case 2:
        return {QStringLiteral("您的网络状况良好"), false};
    case 3:
        return {QStringLiteral("您的网络状况一般"), false};
    case 4:
        return {QStringLiteral("您的网络状况较差"), true};
    case 5:
    case 6:
        return {QStringLiteral("您的网络状况糟糕"), true};
    // Gives no text and no error flag.
    default:
        return {QString(), false};
    }
}

void KoDeviceViewController::showResultWithLastmileQuality(int quality)
{
    const NetworkVerdict verdict = verdictForQuality(quality);
    m_viewNetWork->refreshResult(verdict.text, verdict.isError);
}

void KoDeviceViewController::canPlayNetwork()
{
    m_backgroundView->hide();
    nextTest();
}

// ---- Computer -------------------------------------------------------------

void KoDeviceViewController::cancleStatusTimer()
{
    // Deleting through the QPointer sets it to null, and deleting null does nothing, so this also
    // works when there is no timer.
    delete m_statusTimer.data();
}

void KoDeviceViewController::initComputerView()
{
    view();
    // A retest or a return to the step must not leave an older timer still ticking.
    cancleStatusTimer();
    // The HUD stays until the first tick, which hides it.
    showHudProcessWithText(QStringLiteral("正在获取电脑信息"));
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(m_statusIntervalMs);
    connect(m_statusTimer, &QTimer::timeout, this, &KoDeviceViewController::updateComputerView);
    m_statusTimer->start();

    // The disk is read once per entry, not on each tick. The QPointer lets the callback tell
    // whether the page is gone.
    QPointer<KoComputerView> page = m_viewComputer;
    MacStatusTool::currentDiskStatus([page](qint64 total, qint64 used, qint64) {
        // A file system that could not be read keeps the last figure.
        if (page && total > 0 && used >= 0)
            page->updateDiskStatus(double(used) / double(total));
    });
}

void KoDeviceViewController::updateComputerView()
{
    hideHud();
    // CPU use is 1 minus the idle share: idle 0.75 shows 25.0%.
    MacStatusTool::currentCPUStatus(this, [this](double, double, double idle) {
        if (!m_closed)
            m_viewComputer->updateCPUStatus(1 - idle);
    });
    MacStatusTool::currentMemoryStatus([this](qint64 total, qint64 usedMinusCached, qint64, qint64) {
        // A total of 0 is skipped, which avoids a division by zero; usedMinusCached over total is
        // the share shown.
        if (total > 0)
            m_viewComputer->updateMemoryStatus(double(usedMinusCached) / double(total));
    });
}

// ---- Operations outside the step flow ----------------------------------

void KoDeviceViewController::textview()
{
    auto *note = new QTextEdit(view());
    note->setGeometry(100, 100, 100, 40);
    note->setStyleSheet(QStringLiteral("background: white; color: red; font-size: 12px;"));
    note->show();
}

void KoDeviceViewController::playAudio()
{
    m_viewAudio->setIsStop(false);
    m_viewAudio->buttonPlay()->setImage(BundleImage::imageNamed(QStringLiteral("pause_normal")));
    // The controller's own player and timer; each step is skipped while its object is unset.
    if (m_audioPlayer)
        m_audioPlayer->play();
    if (m_timer)
        m_timer->start();
}

void KoDeviceViewController::pauseAudio()
{
    m_viewAudio->setIsStop(true);
    m_viewAudio->buttonPlay()->setImage(BundleImage::imageNamed(QStringLiteral("play_pressed")));
    if (m_audioPlayer)
        m_audioPlayer->stop();
    if (m_timer)
        m_timer->stop();
}

void KoDeviceViewController::countAudio()
{
    constexpr int kTicks = 217;
    ++m_count;
    // Progress is the tick count over kTicks: after 108 ticks the bar shows about 49.8.
    m_viewAudio->updateAudioPlayerProgress(double(m_count) / kTicks);
    // At kTicks the timer stops, the count returns to 0 and the page goes back to its stopped
    // look.
    if (m_count < kTicks)
        return;
    if (m_timer)
        m_timer->stop();
    m_count = 0;
    m_viewAudio->setIsStop(true);
    m_viewAudio->buttonPlay()->setImage(BundleImage::imageNamed(QStringLiteral("play_pressed")));
    m_viewAudio->updateAudioPlayerProgress(0);
}

void KoDeviceViewController::showErrorNetWork()
{
    m_viewNetWork->refreshResult(QStringLiteral("网络延迟：请确认您是否已经与网络断开"), true);
}
