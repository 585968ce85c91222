/*
 * Checks the geometry KoTipsLayout::compute derives from a button count, a view size and either a
 * text height or a caller's view size. It is pure computation with no widgets. The text sits at y
 * 65, 50 in from each side, with the button row 30 below the content. The row has 80-wide buttons
 * spaced 140 apart, centred, and the dialog is widened only when the row does not fit.
 */
#include "ui/KoTipsLayout.h"

#include <gtest/gtest.h>

namespace {
// Gives the same text height at every width, so only the button count and view size change the
// result.
KoTipsLayout layoutWithText(int buttons, qreal textHeight, QSizeF viewSize = QSizeF(380, 180))
{
    KoTipsLayout::Input input;
    input.buttonCount = buttons;
    input.viewSize = viewSize;
    input.textHeightForWidth = [textHeight](qreal) { return textHeight; };
    return KoTipsLayout::compute(input);
}
} // namespace

// The row is 80+140×(n-1) wide, so 80, 220, 360 and 500 for one to four buttons, and it is placed
// at (width-row)/2. Four buttons need 500, wider than the 380 view, so the dialog grows to 620 and
// the row starts at 60. The row top is 65+22+30 = 117.
TEST(KoTipsLayout, CentresTheButtonRowAndWidensOnlyForAWideRow)
{
    const struct
    {
        int buttons;
        qreal rowX, rowWidth, dialogWidth;
    } cases[] = {
        {1, 150, 80, 380},
        {2, 80, 220, 380},
        {3, 10, 360, 380},
        {4, 60, 500, 620},
        // No buttons: an empty row in the middle, not a negative width.
        {0, 190, 0, 380},
    };
    for (const auto &c : cases) {
        const KoTipsLayout layout = layoutWithText(c.buttons, 22);
        EXPECT_EQ(layout.buttonRowFrame, QRectF(c.rowX, 117, c.rowWidth, 30)) << c.buttons;
        EXPECT_EQ(layout.viewSize, QSizeF(c.dialogWidth, 180)) << c.buttons;
        ASSERT_EQ(layout.buttonFrames.size(), c.buttons);
        for (int i = 0; i < c.buttons; ++i)
            EXPECT_EQ(layout.buttonFrames[i], QRectF(140 * i, 0, 80, 30));
        ASSERT_TRUE(layout.textFrame.has_value());
        EXPECT_EQ(*layout.textFrame, QRectF(50, 65, c.dialogWidth - 100, 22)) << c.buttons;
    }
}

// Four buttons widen the dialog to 620, so the text is measured at 620-100 = 520. Its height of
// 100 puts the row at 65+100+30 = 195, and the height becomes 195+30+25 = 250. With 22 the row
// would end at 147, and the 180 minimum would hold.
TEST(KoTipsLayout, GrowsForATallTextAndNeverShrinks)
{
    qreal askedWidth = 0;
    KoTipsLayout::Input input;
    input.buttonCount = 4;
    input.viewSize = QSizeF(380, 180);
    input.textHeightForWidth = [&askedWidth](qreal width) {
        askedWidth = width;
        return 100.0;
    };
    const KoTipsLayout tall = KoTipsLayout::compute(input);
    EXPECT_EQ(askedWidth, 520) << "the text is measured at the widened width";
    EXPECT_EQ(tall.buttonRowFrame.top(), 195);
    EXPECT_EQ(tall.viewSize, QSizeF(620, 250));

    // Laying out again at the grown size keeps it; a larger view stays larger.
    EXPECT_EQ(layoutWithText(2, 22, QSizeF(380, 250)).viewSize, QSizeF(380, 250));
    EXPECT_EQ(layoutWithText(2, 22, QSizeF(500, 300)).viewSize, QSizeF(500, 300));
}

TEST(KoTipsLayout, PlacesACallersViewInsteadOfTheText)
{
    KoTipsLayout::Input input;
    input.buttonCount = 2;
    input.viewSize = QSizeF(380, 180);
    // A caller's 500-wide view widens the dialog to 620 and is centred at x 60. The text measure,
    // though it returns 1000, does not affect the height: the row sits at 65+40+30 = 135 and the
    // height is 135+30+25 = 190.
    input.tipsViewSize = QSizeF(500, 40);
    input.textHeightForWidth = [](qreal) { return 1000.0; };
    const KoTipsLayout layout = KoTipsLayout::compute(input);
    EXPECT_TRUE(layout.textHidden);
    EXPECT_FALSE(layout.textFrame.has_value());
    EXPECT_EQ(layout.tipsViewFrame, QRectF(60, 65, 500, 40));
    EXPECT_EQ(layout.buttonRowFrame, QRectF(200, 135, 220, 30));
    EXPECT_EQ(layout.viewSize, QSizeF(620, 190));

    // Neither a text nor a view: the row starts 30 from the top.
    KoTipsLayout::Input bare;
    bare.buttonCount = 1;
    bare.viewSize = QSizeF(380, 180);
    // With no text measure and no view there is no content block, and the single button is centred
    // at (380-80)/2 = 150.
    EXPECT_EQ(KoTipsLayout::compute(bare).buttonRowFrame, QRectF(150, 30, 80, 30));
}
