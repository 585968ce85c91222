/*
 * Checks KoStickyHeaderFlowLayout's arithmetic without any widgets. It covers where a section
 * header is pinned while scrolling, how sections are laid out as a header over rows of cells, and
 * which header attributes a visible rectangle brings back. Cells are 200 × 100, rows are 5 apart,
 * cells side by side are 10 apart, headers are 30 high, and each section ends with an inset of 10.
 * Every expected frame is a sum of these.
 */
#include "classroom/courseware/KoStickyHeaderFlowLayout.h"

#include <gtest/gtest.h>

namespace {

using Attributes = KoStickyHeaderFlowLayout::Attributes;

struct PinCase
{
    const char *name;
    qreal firstTop;
    qreal lastBottom;
    qreal visibleTop;
    qreal expected;
};

TEST(StickyHeaderLayout, PinsAHeaderBetweenItsPlaceAndTheEndOfItsSection)
{
    // The header stays between its own place (first cell top - 30) and the last cell's bottom -
    // 30, and otherwise sits at the visible top. With cells from 130 to 440, a visible top of 0
    // gives 100, 200 gives 200, and 420 or 900 give 410.
    const PinCase cases[] = {
        {"section below the visible top: its own place", 130, 440, 0, 100},
        {"section under the visible top: at the top", 130, 440, 200, 200},
        {"top exactly at its place", 130, 440, 100, 100},
        {"pushed up by the last cell", 130, 440, 420, 410},
        {"section scrolled past", 130, 440, 900, 410},
        {"one cell", 30, 130, 60, 60},
    };
    for (const PinCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF first(0, c.firstTop, 200, 100);
        // The last cell is built from its bottom edge, so lastBottom is exactly where the
        // section's cells end.
        const QRectF last(0, c.lastBottom - 100, 200, 100);
        EXPECT_EQ(KoStickyHeaderFlowLayout::pinnedHeaderY(first, last, 30, c.visibleTop), c.expected);
    }
}

TEST(StickyHeaderLayout, LaysSectionsOutAsHeadersOverWrappingGridsOfCells)
{
    KoStickyHeaderFlowLayout layout;
    // 200 wide: one cell a row; 410 wide: two with 10 between.
    layout.prepareLayout(200, {2, 0, 1});
    EXPECT_EQ(layout.headerAttributes(0)->frame, QRectF(0, 0, 200, 30));
    EXPECT_EQ(layout.itemAttributes(0, 0)->frame, QRectF(0, 30, 200, 100));
    EXPECT_EQ(layout.itemAttributes(0, 1)->frame, QRectF(0, 135, 200, 100));
    // 30 + 100 + 5 + 100 + 10 = 245: header, two cells with one gap, then the inset.
    EXPECT_EQ(layout.headerAttributes(1)->frame, QRectF(0, 245, 200, 30));       // after the inset of 10
    EXPECT_EQ(layout.headerAttributes(2)->frame, QRectF(0, 285, 200, 30));       // an empty section: header and inset
    EXPECT_EQ(layout.itemAttributes(2, 0)->frame, QRectF(0, 315, 200, 100));
    // Section 2's cell ends at 315 + 100, plus the inset of 10, giving 425.
    EXPECT_EQ(layout.collectionViewContentSize(), QSizeF(200, 425));
    // An empty section has no item attributes, so the lookup returns null.
    EXPECT_FALSE(layout.itemAttributes(1, 0));

    layout.prepareLayout(410, {3});
    // At 410 wide two cells fit a row (200 + 10 + 200), so the third wraps to the next row at 135.
    EXPECT_EQ(layout.itemAttributes(0, 1)->frame, QRectF(210, 30, 200, 100));
    EXPECT_EQ(layout.itemAttributes(0, 2)->frame, QRectF(0, 135, 200, 100));
}

TEST(StickyHeaderLayout, AddsTheHeaderOfASectionWhoseCellsAloneAreInViewAndPinsIt)
{
    KoStickyHeaderFlowLayout layout;
    layout.prepareLayout(200, {4, 0});
    // The visible part starts inside section 0's third cell.
    const QRectF visible(0, 260, 200, 150);
    // Section 0's own header frame (0 to 30) lies outside the visible part, yet its header is
    // still returned, pinned at the visible top of 260 with the pinned z index.
    const QList<Attributes> found = layout.layoutAttributesForElementsInRect(visible, visible.top());
    const auto header = std::find_if(found.begin(), found.end(),
                                     [](const Attributes &a) { return a.kind == Attributes::Kind::Header && a.section == 0; });
    ASSERT_NE(header, found.end());
    EXPECT_EQ(header->frame, QRectF(0, 260, 200, 30));
    EXPECT_EQ(header->zIndex, KoStickyHeaderFlowLayout::kPinnedHeaderZIndex);

    // Near the end, the section's last cell pushes it up.
    const QList<Attributes> atEnd = layout.layoutAttributesForElementsInRect(QRectF(0, 430, 200, 100), 430);
    for (const Attributes &a : atEnd) {
        if (a.kind == Attributes::Kind::Header && a.section == 0)
            EXPECT_EQ(a.frame.top(), 30 + 4 * 100 + 3 * 5 - 30);
        // A closed courseware's header stays where it is.
        if (a.kind == Attributes::Kind::Header && a.section == 1)
            EXPECT_EQ(a.frame.top(), layout.headerAttributes(1)->frame.top());
    }
    // Moving the origin by one unit calls for a new layout; identical bounds do not.
    EXPECT_TRUE(KoStickyHeaderFlowLayout::shouldInvalidateLayoutForBoundsChange(QRectF(0, 1, 200, 400),
                                                                               QRectF(0, 0, 200, 400)));
    EXPECT_FALSE(KoStickyHeaderFlowLayout::shouldInvalidateLayoutForBoundsChange(QRectF(0, 0, 200, 400),
                                                                                QRectF(0, 0, 200, 400)));
}

} // namespace
