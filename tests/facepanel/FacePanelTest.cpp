// The face-effect panel against a recording chooser: the click rules per tab,
// the hint line, its layout and its look.
#include "TestSupport.h"

#include "classroom/beauty/FUItemChooser.h"
#include "classroom/beauty/KoFaceTitleView.h"
#include "classroom/beauty/KoFaceUnityView.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class RecordingChooser : public FUItemChooser
{
public:
    // Each override appends one readable entry, so the tests can compare the exact order of calls.
    QStringList calls;

    // Three groups, one per tab: 3 props, 7 expressions and 4 face shapes.
    QList<QStringList> itemsDataSource() const override
    {
        return {{"EatRabbi", "fengya_ztt_fu", "touhua_ztt_fu"},
                {"fu_zh_duzui", "fu_ztt_live520", "fu_lm_koreaheart", "fu_zh_hezxiong", "ssd_thread_thumb",
                 "ssd_thread_cute", "ssd_thread_six"},
                {"defaultFace", "godnessFace", "celebrityFace", "naturalFace"}};
    }
    // Maps cell position to shape value. Cell 0 gives 3 and cell 1 gives 0, which is why clicks
    // show "shape 0" and "shape 3".
    QList<int> faceShapes() const override { return {3, 0, 1, 2}; }
    void loadItem(const QString &name, int index) override { calls << QStringLiteral("load %1 %2").arg(name).arg(index); }
    void destroyItemAtIndex(int index) override { calls << QStringLiteral("destroy %1").arg(index); }
    void setFaceShape(int shape) override { calls << QStringLiteral("shape %1").arg(shape); }
    // Returns "hint" only for fu_zh_duzui and an empty string for every other name.
    QString hintForItem(const QString &name) const override { return name == "fu_zh_duzui" ? "hint" : QString(); }
};

class FacePanelTest : public testing::Test
{
protected:
    RecordingChooser chooser;
    // Declared after chooser, so the chooser is built before the panel and destroyed after it.
    std::unique_ptr<KoFaceUnityView> panel{create<KoFaceUnityView>(&chooser)};

    void SetUp() override
    {
        // The layout and screenshot tests depend on this 300-pixel width.
        ViewLayout::setFrame(panel.get(), QRectF(0, 0, 300, KoFaceUnityView::kHeight));
        panel->show();
    }

    void tab(int index) { QTest::mouseClick(panel->titleView()->btns().at(index), Qt::LeftButton); }
    void click(int position) { QTest::mouseClick(panel->cells().at(position), Qt::LeftButton); }
    // A cell counts as selected when its border is 2 pixels wide.
    QList<bool> selection() const
    {
        QList<bool> selected;
        for (KoFaceUnityItem *cell : panel->cells())
            selected << (cell->borderWidth() == 2);
        return selected;
    }
};

} // namespace

TEST_F(FacePanelTest, PropsToggleAndReplaceInSlotOne)
{
    EXPECT_EQ(panel->currentTitleIndex(), 0);
    click(0);
    click(0);
    click(0);
    click(1);
    // Props load into slot 1. Clicking a chosen prop destroys it, and choosing another replaces it
    // with no destroy call.
    EXPECT_EQ(chooser.calls, QStringList({"load EatRabbi 1", "destroy 1", "load EatRabbi 1", "load fengya_ztt_fu 1"}));
    EXPECT_EQ(selection(), QList<bool>({false, true, false}));
}

TEST_F(FacePanelTest, FaceShapesSelectAndStaySelected)
{
    tab(2);
    click(1);
    click(1);
    click(0);
    // Clicking the chosen shape again makes no call, and a shape is never deselected.
    EXPECT_EQ(chooser.calls, QStringList({"shape 0", "shape 3"}));
    EXPECT_EQ(selection(), QList<bool>({true, false, false, false}));
}

TEST_F(FacePanelTest, TabsKeepTheirSelectionsAndBothSlotsFill)
{
    click(2);
    tab(1);
    EXPECT_EQ(panel->cells().size(), 7);
    EXPECT_EQ(selection(), QList<bool>(7, false));
    click(4);
    tab(0);
    EXPECT_EQ(selection(), QList<bool>({false, false, true}));
    tab(1);
    EXPECT_TRUE(selection().at(4));
    EXPECT_EQ(chooser.calls, QStringList({"load touhua_ztt_fu 1", "load ssd_thread_thumb 2"}));
    // Props use slot 1 and expressions slot 2. groupSelectIndex holds each tab's choice, with −1
    // where nothing is chosen.
    EXPECT_EQ(panel->groupSelectIndex(), QList<int>({2, 4, -1}));
}

TEST_F(FacePanelTest, ADoubleClickActsOnce)
{
    QWidget *cell = panel->cells().at(0);
    const QPointF at(17, 17);
    const auto send = [&](QEvent::Type type) {
        QMouseEvent event(type, at, cell->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cell, &event);
    };
    // A double click as the window system delivers it.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
        send(type);
    EXPECT_EQ(chooser.calls, QStringList({"load EatRabbi 1"}));
}

TEST_F(FacePanelTest, ExpressionHintShowsThenHides)
{
    // A short hint time keeps the wait brief.
    panel->setHintDuration(60);
    tab(1);
    click(1);
    EXPECT_EQ(chooser.calls, QStringList({"load fu_ztt_live520 2"}));
    ASSERT_TRUE(waitUntil([&] { return panel->tipsLabel()->isVisible(); }));
    EXPECT_EQ(panel->tipsLabel()->text(), QStringLiteral("双手比心"));
    ASSERT_TRUE(waitUntil([&] { return !panel->tipsLabel()->isVisible(); }));

    // Dropping the effect shows no hint.
    click(1);
    QTest::qWait(10);
    EXPECT_FALSE(panel->tipsLabel()->isVisible());

    // A later choice restarts the time; past the seventh there is no hint.
    // Margins wide enough for a loaded or sanitized run: shown past the first
    // choice's end (400 ms), well before the second one's (700 ms).
    panel->setHintDuration(400);
    click(6);
    QTest::qWait(300);
    // Timeline: click 6 at 0 ms would end at 400; click 5 at 300 ms ends at 700. The check at
    // about 500 ms falls between the two.
    click(5);
    QTest::qWait(200);
    EXPECT_TRUE(panel->tipsLabel()->isVisible());
    EXPECT_EQ(panel->tipsLabel()->text(), QStringLiteral("双拳靠近脸颊卖萌"));
    // Index 7 is past the last of the seven expressions, so the hint is cleared.
    panel->didSelectedItemAtIndex(7);
    ASSERT_TRUE(waitUntil([&] { return panel->tipsLabel()->text().isEmpty(); }));
    EXPECT_FALSE(panel->tipsLabel()->isVisible());
}

TEST_F(FacePanelTest, LayoutFollowsTheViewTable)
{
    EXPECT_EQ(panel->titleView()->geometry(), QRect(0, 60, 300, 30));
    // Title row from 60 to 90 and cells from 90 to 128. That matches the 128-pixel height the
    // screenshot test expects.
    EXPECT_EQ(panel->scrollView()->geometry(), QRect(0, 90, 300, 38));
    EXPECT_EQ(panel->tipsLabel()->geometry().top(), 0);
    const QList<KoTitleButton *> buttons = panel->titleView()->btns();
    ASSERT_EQ(buttons.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->geometry(), QRect(10 + 60 * i, 0, 60, 25));
        EXPECT_EQ(buttons[i]->textColor(), i == 0 ? QColor(Qt::white) : QColor(0xc8, 0xc8, 0xc8));
    }
    EXPECT_EQ(buttons[0]->title(), QStringLiteral("道具"));
    EXPECT_EQ(buttons[1]->title(), QStringLiteral("表情手势"));
    EXPECT_EQ(buttons[2]->title(), QStringLiteral("脸型"));

    // The indicator slides to the middle of the chosen tab.
    tab(2);
    // Tab 2 starts at 130. Its middle is 30 further on, and the 16-pixel indicator is centred by
    // subtracting 8, giving x 152.
    const QRect target(130 + 30 - 8, 26, 16, 4);
    EXPECT_EQ(panel->titleView()->indicatorTargetFrame().toRect(), target);
    // The indicator moves there by animation, so the test waits for it.
    EXPECT_TRUE(waitUntil([&] { return panel->titleView()->indicator()->geometry() == target; }));

    const QList<KoFaceUnityItem *> cells = panel->cells();
    ASSERT_EQ(cells.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cells[i]->geometry(), QRect(5 + 44 * i, 2, 34, 34));
    EXPECT_EQ(KoFaceUnityItem::borderColor(), QColor(72, 148, 255));
}

TEST_F(FacePanelTest, LooksRightOverAVideoTile)
{
    // The panel over a dark picture, as it sits on the student's tile.
    QWidget tile;
    tile.resize(300, KoFaceUnityView::kHeight);
    tile.setAutoFillBackground(true);
    tile.setPalette(QPalette(QColor(70, 90, 120)));
    // The panel is made a child of the tile so that it is grabbed over the tile's background
    // colour.
    panel->setParent(&tile);
    panel->move(0, 0);
    tile.show();
    panel->show();
    // A long hint time keeps the hint visible while the picture is grabbed.
    panel->setHintDuration(60000);
    tab(1);
    click(0);
    ASSERT_TRUE(waitUntil([&] { return panel->tipsLabel()->isVisible(); }));
    // Tab 1 starts at 70, so the indicator settles at 70 + 30 − 8 = 92.
    ASSERT_TRUE(waitUntil([&] { return panel->titleView()->indicator()->geometry().x() == 70 + 30 - 8; }));
    const QImage shot = tile.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(300, 128));
    // The picture is saved only when the environment variable is set.
    const QString out = qEnvironmentVariable("VANTIKO_SCREENSHOT_DIR");
    if (!out.isEmpty())
        shot.save(out + "/face-panel.png");
    // The chosen first cell wears the blue ring at its left edge; the strip
    // beside the cells lets the video show through darkened.
    const QColor ring = shot.pixelColor(6, 90 + 2 + 17);
    EXPECT_GT(ring.blue(), 200);
    EXPECT_LT(ring.red(), 120);
    const QColor strip = shot.pixelColor(299, 127);
    // Red 35 and blue 60 are half of the tile's 70 and 120.
    EXPECT_NEAR(strip.red(), 35, 2);
    EXPECT_NEAR(strip.blue(), 60, 2);
    // Detached so the stack tile does not delete the panel that unique_ptr still owns.
    panel->setParent(nullptr);
}
