/*
 * Checks the device test's views and widgets separately, without a controller or engine: the
 * failure view's texts and its blocking of clicks, the slider's geometry functions and drag
 * handling, the header's layout, selection and step order, the music page's playback and the
 * microphone meter. Each test creates its widget directly, usually with create and a frame, and
 * drives it by calling its methods, sending signals or sending mouse events. Where a view plays
 * sounds, fake players take the place of the real ones for as long as the FakeSoundPlayers object
 * lives.
 */
#include "FakeSoundPlayer.h"
#include "TestSupport.h"
#include "devicetest/KoAudioView.h"
#include "devicetest/KoDeviceHeaderView.h"
#include "devicetest/KoDeviceTestButton.h"
#include "devicetest/KoLHSlider.h"
#include "devicetest/KoMiCroPhoneView.h"
#include "devicetest/KoTestErrorView.h"
#include "devicetest/buttonSelectDelegate.h"
#include "ui/KoBaseButton.h"
#include "ui/KoCreatable.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The labels hold rich text; loading it into a QTextDocument removes the markup so that only the
// visible text is compared.
QString plainText(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// A parent that notes the presses that reach it.
class PressRecorder : public QWidget
{
public:
    int presses = 0;

protected:
    // Counts every press that reaches it, whichever button was used.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

} // namespace

TEST(KoTestErrorView, TextsByStepWithTwoHighlightedRunsAndOtherIndexesIgnored)
{
    PressRecorder parent;
    parent.resize(600, 500);
    // The view is a child of the recorder, so any press the view lets through would reach the
    // recorder.
    auto *view = create<KoTestErrorView>(QRectF(0, 150, 600, 350), &parent);
    view->hide();
    parent.show();

    // Indexes outside 0 to 2 are ignored: the view stays hidden and its texts are not set.
    view->refreshLabel(3);
    view->refreshLabel(-1);
    EXPECT_FALSE(view->isVisible());

    struct Case
    {
        int index;
        QString title;
        QString hint;
    };
    const Case cases[] = {
        {0, "您的声音有异常，可能是", "1.未检测到可用设备或设备异常，请尝试重新拔插耳机，扬声器，或者选择设备重新检测"},
        {1, "您的话筒有异常，可能是", "1.未检测到可用设备或设备异常，请尝试重新拔插麦克风，或者选择设备重新检测"},
        {2, "您的摄像头有异常，可能是", "1.未检测到可用设备或设备异常，请尝试重新拔插摄像头，或者选择设备重新检测"},
    };
    const QString highlight = QStringLiteral("color:#cf5882");
    for (const Case &c : cases) {
        view->refreshLabel(c.index);
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(plainText(view->labelTitle()), c.title);
        EXPECT_EQ(plainText(view->label1()), c.hint);
        // Two runs in the highlight colour: "请尝试重新拔插" and "选择设备", checked one by one below.
        EXPECT_EQ(view->label1()->text().count(highlight), 2) << view->label1()->text().toStdString();
        EXPECT_TRUE(view->label1()->text().contains(">请尝试重新拔插</span>"));
        EXPECT_TRUE(view->label1()->text().contains(">选择设备</span>"));
        EXPECT_EQ(view->label2()->text(), QStringLiteral("2.可以尝试重启电脑"));
        EXPECT_EQ(view->label3()->text(), QStringLiteral("3.如果没有解决，可以联系我们的技术支持提供帮助"));
    }

    // Clicks on the view, left or right, on a label or on the background,
    // never reach what lies beneath.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 20));
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 300));
    QTest::mouseClick(view->label2(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(parent.presses, 0);
    QSignalSpy next(view->buttonNext(), &QAbstractButton::clicked);
    // The next button still receives its own clicks.
    QTest::mouseClick(view->buttonNext(), Qt::LeftButton);
    EXPECT_EQ(next.count(), 1);
}

TEST(KoLHSliderCell, GeometryOfTheFillAndTheKnob)
{
    const QRectF bounds(0, 0, 200, 20);
    struct Case
    {
        double f;
        qreal knobX;
        qreal fillWidth;
    };
    // The knob is 10 wide, so it moves over 190 of the 200: 0.5 × 190 = 95. The fill grows in the
    // same way, 96 at one half and 192 at the end. A flipped slider gets an empty knob rect.
    for (const Case &c : {Case{0, 0, 0}, Case{0.5, 95, 96}, Case{1, 190, 192}}) {
        EXPECT_EQ(KoLHSliderCell::knobRectFlipped(bounds, c.f, false), QRectF(c.knobX, 5, 10, 10)) << c.f;
        EXPECT_EQ(KoLHSliderCell::filledRect(QRectF(0, 7.5, 200, 5), c.f, 200), QRectF(0, 7.5, c.fillWidth, 5));
        EXPECT_TRUE(KoLHSliderCell::knobRectFlipped(bounds, c.f, true).isEmpty());
    }
    EXPECT_DOUBLE_EQ(KoLHSliderCell::fraction(37.5, 0, 100), 0.375);
    // An empty range (min equals max) gives fraction 0.
    EXPECT_DOUBLE_EQ(KoLHSliderCell::fraction(5, 0, 0), 0);
}

TEST(KoLHSlider, OnlyTheStudentsDragReportsAChange)
{
    KoLHSlider slider;
    slider.setRange(0, 255);
    slider.resize(200, 20);
    QSignalSpy changed(&slider, &KoLHSlider::valueChanged);
    slider.setDoubleValue(120);
    // Values above the range are clamped to 255, and values set from code never emit valueChanged.
    slider.setDoubleValue(300);
    EXPECT_EQ(slider.doubleValue(), 255);
    EXPECT_EQ(changed.count(), 0);

    slider.show();
    // A press and release at x = 5, on the knob at the left end, gives value 0 and one
    // valueChanged.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(slider.intValue(), 0);

    // A read-only bar cannot be dragged.
    slider.cell().setEnabled(false);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(changed.count(), 1);
}

namespace {

// Records each index the header reports to its delegate, so the test can check order and
// duplicates.
struct RecordingSelection : buttonSelectDelegate
{
    QList<int> indexes;
    void deviceHeaderViewselectedTestButton(KoDeviceTestButton *, int index) override { indexes.append(index); }
};

} // namespace

TEST(KoDeviceHeaderView, LayoutSelectionPromptsAndSteps)
{
    FakeSoundPlayers players;
    QWidget root;
    root.resize(600, 500);
    auto *bar = create<KoDeviceHeaderView>(QRectF(0, 0, 600, 150), &root);
    RecordingSelection delegate;
    bar->setDelegate(&delegate);

    // Five 68-point buttons with six equal gaps.
    EXPECT_NEAR(ViewLayout::left(bar->buttonAtIndex(0)), 43.33, 0.5);
    EXPECT_NEAR(ViewLayout::left(bar->buttonAtIndex(4)), 600 - 43.33 - 68, 0.5);
    EXPECT_EQ(ViewLayout::top(bar->buttonAtIndex(2)), 40);
    // The arrow reaches below the bar, so it lies in the bar's parent.
    EXPECT_EQ(bar->indicator()->parentWidget(), &root);
    // The arrow starts at y = 137 and is 15 high, so it reaches 152, below the 150-high bar.
    EXPECT_EQ(ViewLayout::frame(bar->indicator()), QRectF(0, 137, 26, 15));
    EXPECT_FALSE(bar->indicator()->isVisibleTo(&root));

    // No step is selected yet, so nextStep does nothing and reports nothing.
    EXPECT_FALSE(bar->selectedIndex());
    EXPECT_FALSE(bar->canNextStep());
    bar->nextStep();
    EXPECT_TRUE(delegate.indexes.isEmpty());

    FakeSoundPlayer *music = players.named("voice_test.wav");
    FakeSoundPlayer *micPrompt = players.named("micphone_test.wav");
    ASSERT_TRUE(music && micPrompt);
    bar->selectedButtonAtIndex(0);
    EXPECT_EQ(music->playCount(), 0) << "the speaker step's music waits for its play button";
    EXPECT_TRUE(bar->buttonAtIndex(0)->isSelected());
    // The arrow is placed 15 left of the selected button's centre.
    EXPECT_NEAR(ViewLayout::left(bar->indicator()), ViewLayout::centerX(bar->buttonAtIndex(0)) - 15, 0.5);
    EXPECT_TRUE(bar->indicator()->isVisibleTo(&root));

    // The prompt is moved to 4 s before its step is selected, to show that selecting does not
    // rewind it.
    micPrompt->setCurrentTime(4);
    bar->selectedButtonAtIndex(1);
    EXPECT_TRUE(micPrompt->isPlaying());
    EXPECT_EQ(micPrompt->currentTime(), 4) << "selecting plays from where the prompt stands";
    EXPECT_FALSE(bar->buttonAtIndex(0)->isSelected());
    bar->selectedButtonAtIndex(1);
    EXPECT_EQ(micPrompt->playCount(), 1) << "the same step again does nothing";
    bar->selectedButtonAtIndex(2);
    EXPECT_FALSE(micPrompt->isPlaying());
    EXPECT_EQ(micPrompt->currentTime(), 0) << "leaving a step rewinds its prompt";

    // From step 2, two nextStep calls reach 3 and 4; at 4 canNextStep is false and another
    // nextStep does nothing. Index 7 is ignored as well.
    bar->nextStep();
    bar->nextStep();
    EXPECT_FALSE(bar->canNextStep());
    bar->nextStep();
    bar->selectedButtonAtIndex(7);
    // Each step is reported once, in order; selecting step 1 a second time reported nothing.
    EXPECT_EQ(delegate.indexes, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(bar->selectedIndex(), 4);
}

TEST(KoAudioView, MusicStopKeepsThePositionAndTheEndResets)
{
    FakeSoundPlayer music("voice_test.wav", nullptr);
    std::unique_ptr<KoAudioView> page(create<KoAudioView>(QRectF(0, 150, 600, 350)));
    // The player is given to the page directly, so no factory is needed here.
    page->setPlayer(&music);
    EXPECT_EQ(ViewLayout::frame(page->buttonCan()), QRectF(170, 268, 120, 40)) << "267.5 rounds once";
    EXPECT_EQ(ViewLayout::frame(page->slider()), QRectF(360, 60, 200, 20));

    page->playOrStopAction(page->buttonPlay());
    EXPECT_TRUE(music.isPlaying());
    EXPECT_TRUE(page->timer()->isActive());
    music.setCurrentTime(5);
    // The timer tick copies the play position into the progress bar: 5 of the 10 s duration is 50.
    page->timerTikTok();
    EXPECT_DOUBLE_EQ(page->sliderAudio()->doubleValue(), 50);

    page->playOrStopAction(page->buttonPlay());
    EXPECT_FALSE(music.isPlaying());
    EXPECT_FALSE(page->timer()->isActive());
    page->playOrStopAction(page->buttonPlay());
    EXPECT_EQ(music.currentTime(), 5) << "play goes on where it stopped";

    // Reaching the end unselects the play button, empties the progress bar and removes the timer.
    music.finish();
    EXPECT_FALSE(page->buttonPlay()->selectState());
    EXPECT_DOUBLE_EQ(page->sliderAudio()->doubleValue(), 0);
    EXPECT_FALSE(page->hasTimer());
}

TEST(KoMiCroPhoneView, MeterHeightsWithAFixedBottom)
{
    // Heights are the volume × 48 / 255 rounded down (254 → 47.8 → 47, 128 → 24.09 → 24, 5 → 0.94
    // → 0), with volumes below 0 giving 0 and above 255 giving 48.
    for (const auto &[volume, height] : {std::pair{255, 48}, {254, 47}, {128, 24}, {5, 0}, {0, 0}, {400, 48}, {-3, 0}})
        EXPECT_EQ(KoMiCroPhoneView::meterHeightForVolume(volume), height) << volume;
    std::unique_ptr<KoMiCroPhoneView> page(create<KoMiCroPhoneView>(QRectF(0, 150, 600, 350)));
    EXPECT_EQ(ViewLayout::frame(page->imageBack()), QRectF(200, 170, 200, 100));
    page->setMeterHeight(48);
    // A 48-high meter starts at y = 209, so its bottom is at 257; a 24-high one keeps the same
    // bottom and starts at 233.
    EXPECT_EQ(ViewLayout::frame(page->imageCurrent()), QRectF(200, 209, 200, 48));
    page->setMeterHeight(24);
    EXPECT_EQ(ViewLayout::bottom(page->imageCurrent()), 257);
}
