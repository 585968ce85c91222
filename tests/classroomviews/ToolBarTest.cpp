/*
 * Drives the classroom tool bar column through clicks, then checks the shared pen model, the
 * selected tool, the popover and the layout. Before building the bar, the fixture installs its own
 * KoPenModel as the shared instance and grants the tools with toolBarAreaButtonStateChange(true).
 * It detaches the pen only after deleting the bar. Tool buttons are reached by tag and popover
 * options by index through popoverController, whose content is replaced on each tool click. A
 * recording delegate counts the clear and leave requests the bar forwards.
 */
#include "TestSupport.h"

#include "classroom/toolbar/KoPopoverViewController.h"
#include "classroom/toolbar/KoToolBarAreaView.h"
#include "ui/ColorCustom.h"
#include "whiteboard/KoPenModel.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Counts the clear-board and leave-class requests, the only two calls the tests expect from the
// bar.
class RecordingToolBarDelegate : public QObject, public KoToolBarAreaViewDelegate
{
public:
    void toolBarAreaViewClearBlankBoard(KoToolBarAreaView *) override { ++clears; }
    void toolBarAreaViewApplyLeaveClass(KoToolBarAreaView *) override { ++leaves; }
    int clears = 0;
    int leaves = 0;
};

class ToolBar : public testing::Test
{
protected:
    ToolBar()
    {
        // The pen is shared before the bar is created and unset only after the bar is deleted in
        // the destructor, so the bar never works against another pen.
        KoPenModel::setSharedForTests(&m_pen);
        m_pen.resetPen();
        m_window.resize(400, 900);
        // Parented to m_window but deleted explicitly in the destructor, so it is gone before the
        // pen is detached.
        m_toolBar = create<KoToolBarAreaView>(&m_window);
        // 80x840 at y 60 in a 900-high window, so the bar's bottom is the window's bottom.
        m_toolBar->setGeometry(0, 60, 80, 840);
        m_toolBar->setDelegate(&m_delegate);
        // Grants the tools; without this grant the tool buttons are disabled, as the grant test
        // shows.
        m_toolBar->toolBarAreaButtonStateChange(true);
        m_window.show();
    }
    ~ToolBar() override
    {
        delete m_toolBar;
        KoPenModel::setSharedForTests(nullptr);
    }

    KoBGColorButton *button(int tag) const { return m_toolBar->buttonWithTag(tag); }
    // No popover exists before the first tool click, so the pointer is checked before its
    // visibility.
    bool popoverShown() const { return m_toolBar->popover() && m_toolBar->popover()->isVisible(); }

    KoPenModel m_pen;
    QWidget m_window;
    KoToolBarAreaView *m_toolBar;
    RecordingToolBarDelegate m_delegate;
};

// One step: a click on a tool button (tag), or a choice in the open popover
// (a negative value: -1 the first option, -2 the second ...).
struct ToolCase
{
    const char *name;
    QList<int> steps;
    // Draw mode code expected from the pen model after the steps, compared as text.
    QString mode;
    // Expected lineWidth; sizeIndex and colorIndex follow, and colorImage is the expected image
    // name of the colour button.
    qint64 width;
    qint64 sizeIndex;
    qint64 colorIndex;
    // Tag of the tool the bar reports as last selected.
    int selectedTag;
    QString colorImage;
    // The option the last popover opened with; kNotFound: none.
    qint64 preselected;
};

// The popover's not-found index, used both as the expected preselection and as the tag expected
// when no option button is selected.
constexpr qint64 kNone = KoPopoverViewController::kNotFound;

} // namespace

TEST_F(ToolBar, ClickSequencesSetThePenAndTheSelection)
{
    // "pen then 8": tag 1 opens the pen popover, preselected at option 2, and -1 picks option 0,
    // giving width 8, size index 0 and mode "01". Opening pen again shows option 0 preselected, so
    // the choice is remembered. After the eraser, pen returns to width 3 and size index 2. A shape
    // popover opens with nothing preselected until a shape has been chosen.
    const QList<ToolCase> cases{
        {"pen then 8", {1, -1}, "01", 8, 0, 4, 1, "color5", 2},
        {"pen again keeps 8", {1, -1, 1}, "01", 8, 0, 4, 1, "color5", 0},
        {"eraser 2nd", {4, -2}, "07", 25, 1, 4, 4, "color5", 2},
        {"pen after eraser", {4, -2, 1}, "01", 3, 2, 4, 1, "color5", 2},
        {"shape click alone", {3}, "01", 3, 2, 4, 1, "color5", kNone},
        {"ellipse", {3, -3}, "04", 3, 2, 4, 3, "color5", kNone},
        {"shape reopened", {3, -3, 3}, "04", 3, 2, 4, 3, "color5", 2},
        {"text 56", {2, -1}, "05", 3, 0, 4, 2, "color5", 2},
        {"white", {5, -6}, "01", 3, 2, 5, 1, "color6", 4},
    };
    for (const ToolCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset pen with the first tool selected; the colour is set back
        // at the end of the loop body.
        m_pen.resetPen();
        m_toolBar->selectedBtnAtIndex(0);
        qint64 preselected = kNone;
        for (int step : c.steps) {
            if (step > 0) {
                button(step)->click();
                ASSERT_TRUE(popoverShown());
                // Records the index the new popover opened with; lastSelBtn must then be the
                // button with that tag when the index lies in 0..5, and none otherwise.
                preselected = m_toolBar->popoverController()->selectIndex();
                const KoBGColorButton *selected = m_toolBar->popoverController()->lastSelBtn();
                EXPECT_EQ(selected ? selected->tag() : kNone, preselected >= 0 && preselected < 6 ? preselected : kNone);
            } else {
                // -1 maps to button 0, -2 to button 1 and so on; choosing an option must close the
                // popover.
                m_toolBar->popoverController()->buttons()[-step - 1]->click();
                EXPECT_FALSE(popoverShown());
            }
        }
        EXPECT_EQ(m_pen.drawMode(), c.mode);
        EXPECT_EQ(m_pen.lineWidth(), c.width);
        EXPECT_EQ(m_pen.sizeIndex(), c.sizeIndex);
        EXPECT_EQ(m_pen.colorIndex(), c.colorIndex);
        EXPECT_EQ(m_toolBar->lastSelBtn()->tag(), c.selectedTag);
        EXPECT_EQ(m_toolBar->colorImageName(), c.colorImage);
        EXPECT_EQ(preselected, c.preselected);
        // Exactly one tool shows as selected.
        int selectedButtons = 0;
        for (KoBGColorButton *tool : m_toolBar->toolButtons())
            selectedButtons += tool->selectState() ? 1 : 0;
        EXPECT_EQ(selectedButtons, 1);
        // Opens the colour popover and picks option 4, so the colour button's image does not carry
        // a chosen colour into the next case.
        m_toolBar->colorBtn()->click();
        m_toolBar->popoverController()->buttons()[4]->click(); // back to black
    }
}

TEST_F(ToolBar, TextSizesArePixelFonts)
{
    for (int option : {0, 1, 2}) {
        // Tag 2 is the text tool; its options 0, 1 and 2 must give pixel font sizes 56, 35 and 21.
        button(2)->click();
        m_toolBar->popoverController()->buttons()[option]->click();
        ASSERT_TRUE(m_pen.font().has_value());
        EXPECT_EQ(m_pen.font()->pixelSize(), QList<int>({56, 35, 21})[option]);
    }
}

TEST_F(ToolBar, EachClickMakesANewPopoverContentBesideTheButton)
{
    button(1)->click();
    // The QPointer turns null once the replaced controller is deleted, which the end of the test
    // checks.
    QPointer<KoPopoverViewController> first = m_toolBar->popoverController();
    const QRect shown = m_toolBar->popover()->geometry();
    // The popover's left edge must meet the pen button's right edge in global coordinates.
    const QPoint buttonRight = button(1)->mapToGlobal(QPoint(button(1)->width(), 0));
    EXPECT_EQ(shown.left(), buttonRight.x());
    // 120x40 is three 40-pixel options; the colour popover at 240x40 holds six.
    EXPECT_EQ(shown.size(), QSize(120, 40));
    button(5)->click();
    EXPECT_NE(m_toolBar->popoverController(), first.data());
    EXPECT_EQ(m_toolBar->popover()->size(), QSize(240, 40));
    // Flushes deferred deletes, so a release scheduled through the event loop has run before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()); // the replaced content is released
}

TEST_F(ToolBar, ClearClosesThePopoverAndOnlyAsksTheDelegate)
{
    button(4)->click();
    ASSERT_TRUE(popoverShown());
    const QString mode = m_pen.drawMode();
    // Tag 6 is clear: it closes the eraser popover and asks the delegate once. It also leaves tag
    // 4 selected, stays unselected itself and does not change the draw mode.
    button(6)->click();
    EXPECT_FALSE(popoverShown());
    EXPECT_EQ(m_delegate.clears, 1);
    EXPECT_EQ(m_toolBar->lastSelBtn()->tag(), 4);
    EXPECT_FALSE(button(6)->selectState());
    EXPECT_EQ(m_pen.drawMode(), mode);
}

TEST_F(ToolBar, WithoutTheGrantToolsAreOffAndPaintedNormalButFinishingWorks)
{
    KoBGColorButton *pen = button(1);
    // Withdrawing the grant disables every tool and paints the selected pen with its normal colour
    // instead of the select colour.
    m_toolBar->toolBarAreaButtonStateChange(false);
    for (KoBGColorButton *tool : m_toolBar->toolButtons())
        EXPECT_FALSE(tool->isEnabled());
    EXPECT_EQ(pen->backgroundColor(), pen->normalBGColor());
    // The mouse over the toolbar highlights nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 57 * 2 + 20), QPointF(), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(m_toolBar, &move);
    for (KoBGColorButton *tool : m_toolBar->toolButtons())
        EXPECT_EQ(tool->backgroundColor(), tool->normalBGColor());
    EXPECT_TRUE(m_toolBar->applyLeaveBtn()->isEnabled());
    m_toolBar->applyLeaveBtn()->click();
    EXPECT_EQ(m_delegate.leaves, 1);

    m_toolBar->toolBarAreaButtonStateChange(true);
    // With the grant back, the pen regains the select colour, and the same move highlights tag 3
    // without changing the pen.
    EXPECT_EQ(pen->backgroundColor(), pen->selectBGColor());
    QCoreApplication::sendEvent(m_toolBar, &move);
    EXPECT_EQ(button(3)->backgroundColor(), button(3)->highlightBGColor());
    EXPECT_EQ(pen->backgroundColor(), pen->selectBGColor());
}

TEST_F(ToolBar, IsLaidOutInAFixedColumnWithTheFinishButtonAtTheBottom)
{
    // Buttons are 55 high on a 57-pixel pitch, so tag 6 starts at 57*5 = 285. The finish button
    // sits 40 above the bar's bottom at 840-40-55 = 745, which is y 805 in the window because the
    // bar starts at 60.
    EXPECT_EQ(button(1)->geometry(), QRect(0, 0, 80, 55));
    EXPECT_EQ(button(6)->geometry(), QRect(0, 57 * 5, 80, 55));
    EXPECT_EQ(m_toolBar->applyLeaveBtn()->geometry(), QRect(0, 840 - 40 - 55, 80, 55));
    EXPECT_EQ(m_toolBar->applyLeaveBtn()->mapTo(&m_window, QPoint()).y(), 805);
}

TEST_F(ToolBar, WithAPopoverOpenOneClickOnAnotherToolClosesItAndActs)
{
    button(1)->click();
    ASSERT_TRUE(popoverShown());
    QWindow *window = m_window.windowHandle();
    ASSERT_NE(window, nullptr);
    // A real press outside the popup, on the text button.
    const QPoint onText = button(2)->mapTo(&m_window, QPoint(40, 27));
    QTest::mouseClick(window, Qt::LeftButton, {}, onText);
    QCoreApplication::processEvents();
    // One click both closes the pen popover and acts on the text tool: text mode is set and the
    // text tool's own 120x40 popover is open.
    EXPECT_EQ(m_toolBar->lastSelBtn()->tag(), 2);
    EXPECT_EQ(m_pen.drawMode(), KoPenModel::kTextMode);
    EXPECT_TRUE(popoverShown());
    EXPECT_EQ(m_toolBar->popover()->size(), QSize(120, 40));
}
