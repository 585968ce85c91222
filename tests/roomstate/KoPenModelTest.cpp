/*
 * These tests check KoPenModel, which holds the whiteboard tool as a mode code together with its
 * line width, size row, font, colour and drawing permission. They also check KoPenCursor, which
 * picks a cursor from that state. A table of toolbar actions is replayed on one pen, and the pen's
 * state is checked after each step. Further tests cover `resetPen`, the colour index and its
 * tables, and the choice of cursor picture and hot spot.
 */
#include "whiteboard/KoPenCursor.h"
#include "whiteboard/KoPenModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

int fontPixelSize(const KoPenModel &pen)
{
    // 0 when the pen has no font, matching the 0 used for "no font" in the step table.
    return pen.font() ? pen.font()->pixelSize() : 0;
}

// What the toolbar writes for a size row in pen or eraser mode.
void chooseSize(KoPenModel &pen, qint64 row, qint64 width)
{
    // Width first, then row, the same pair the step table expects to read back.
    pen.setLineWidth(width);
    pen.setSizeIndex(row);
}

TEST(KoPenModel, ToolChoicesMoveWidthSizeRowAndFontAsTheToolbarExpects)
{
    struct Step {
        const char *what;
        std::function<void(KoPenModel &)> act;
        const char *mode;
        qint64 width;
        qint64 sizeIndex;
        int fontPixels; // 0: no font
    };
    // The steps act on one shared pen, so each row depends on all earlier ones. For example, after
    // row 0 is chosen for a shape, returning to the pen gives width 3 and row 2, and leaving a
    // shape for text replaces the 56-pixel font with a 21-pixel one.
    const Step steps[] = {
        {"fresh", [](KoPenModel &) {}, "01", 3, 2, 0},
        {"size row 0", [](KoPenModel &p) { chooseSize(p, 0, 8); }, "01", 8, 0, 0},
        {"pen again keeps the width", [](KoPenModel &p) { p.setPointsPen(); }, "01", 8, 0, 0},
        {"eraser from pen", [](KoPenModel &p) { p.setEraserPen(); }, "07", 15, 2, 0},
        {"eraser size row 0", [](KoPenModel &p) { chooseSize(p, 0, 40); }, "07", 40, 0, 0},
        {"eraser again keeps the width", [](KoPenModel &p) { p.setEraserPen(); }, "07", 40, 0, 0},
        {"shape keeps the row", [](KoPenModel &p) { p.setShapePen("03"); }, "03", 3, 0, 0},
        {"pen from a shape", [](KoPenModel &p) { p.setPointsPen(); }, "01", 3, 2, 0},
        {"text tool", [](KoPenModel &p) { p.setNotePen(); }, "05", 3, 2, 21},
        {"text size row 0", [](KoPenModel &p) { p.setFont(KoPenModel::noteFont(56)); p.setSizeIndex(0); }, "05", 3, 0, 56},
        {"text again keeps the font", [](KoPenModel &p) { p.setNotePen(); }, "05", 3, 0, 56},
        {"line", [](KoPenModel &p) { p.setLinePen(); }, "02", 3, 0, 56},
        {"ellipse", [](KoPenModel &p) { p.setCirclePen(); }, "04", 3, 0, 56},
        {"text from a shape resets the font", [](KoPenModel &p) { p.setNotePen(); }, "05", 3, 2, 21},
    };
    KoPenModel pen;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act(pen);
        EXPECT_EQ(pen.drawMode(), step.mode);
        EXPECT_EQ(pen.lineWidth(), step.width);
        EXPECT_EQ(pen.sizeIndex(), step.sizeIndex);
        EXPECT_EQ(fontPixelSize(pen), step.fontPixels);
    }
}

TEST(KoPenModel, ResetGivesTheForbiddenBlackPenAndKeepsTheFont)
{
    KoPenModel pen;
    // Contrasts with `resetPen` below, which takes away the permission to draw.
    EXPECT_TRUE(pen.authDraw()); // a fresh pen may draw
    pen.setNotePen();
    pen.setFont(KoPenModel::noteFont(35));
    pen.setColorIndex(0);
    pen.setEraserPen();
    chooseSize(pen, 1, 25);

    // Before the reset the pen is an eraser at width 25, row 1, colour 0, with a 35-pixel font.
    // Afterwards everything except the font returns to the default pen.
    pen.resetPen();
    EXPECT_EQ(pen.drawMode(), "01");
    EXPECT_EQ(pen.lineWidth(), 3);
    EXPECT_EQ(pen.sizeIndex(), 2);
    EXPECT_EQ(pen.colorIndex(), 4);
    EXPECT_EQ(pen.colorString(), "(0,0,0)");
    EXPECT_EQ(pen.color(), QColor(Qt::black));
    EXPECT_FALSE(pen.authDraw());
    EXPECT_EQ(fontPixelSize(pen), 35);
}

TEST(KoPenModel, ColourIndexPicksBothFormsAndIgnoresIndexesOutsideTheTables)
{
    const struct {
        qint64 index;
        QColor color;
        const char *text;
    } colours[] = {
        {0, QColor(255, 0, 0), "(255,0,0)"},     {1, QColor(51, 117, 150), "(51,117,150)"},
        {2, QColor(0, 255, 0), "(0,255,0)"},     {3, QColor(255, 255, 0), "(255,255,0)"},
        {4, QColor(0, 0, 0), "(0,0,0)"},         {5, QColor(255, 255, 255), "(255,255,255)"},
    };
    KoPenModel pen;
    for (const auto &colour : colours) {
        pen.setColorIndex(colour.index);
        EXPECT_EQ(pen.colorIndex(), colour.index);
        EXPECT_EQ(pen.color(), colour.color);
        EXPECT_EQ(pen.colorString(), colour.text);
    }
    // Each index outside the table leaves the index at 5, the last one set by the loop above.
    for (qint64 outside : {-1LL, 6LL, 1LL << 40}) {
        pen.setColorIndex(outside);
        EXPECT_EQ(pen.colorIndex(), 5);
        EXPECT_EQ(pen.colorString(), "(255,255,255)");
    }
    // With a one-entry table, 3 is out of range, so the index keeps its previous value.
    pen.setColorStrings({"(1,2,3)"}); // a shorter table bounds the index too
    pen.setColorIndex(3);
    EXPECT_EQ(pen.colorIndex(), 5);
}

TEST(KoPenCursor, FollowsPermissionModeAndTheAvailablePictures)
{
    // Only mousePen3 and eraser25 report a size; any other name has no picture.
    const KoPenCursor::ImageSize pictures = [](const QString &name) -> std::optional<QSize> {
        if (name == "mousePen3")
            return QSize(20, 24);
        if (name == "eraser25")
            return QSize(25, 31);
        return std::nullopt;
    };
    using Shape = KoPenCursor::Shape;
    const struct {
        bool authDraw;
        const char *mode;
        qint64 width;
        KoPenCursor expected;
    } cases[] = {
        {false, "01", 3, {Shape::Arrow, {}, {}}},
        {true, "01", 3, {Shape::Image, "mousePen3", QPoint(1, 23)}},
        {true, "07", 25, {Shape::Image, "eraser25", QPoint(12, 15)}},
        {true, "01", 4, {Shape::Crosshair, {}, {}}}, // no picture of that width
        {true, "07", 3, {Shape::Crosshair, {}, {}}},
        {true, "03", 3, {Shape::Crosshair, {}, {}}},
        {true, "05", 3, {Shape::Crosshair, {}, {}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " width " + std::to_string(c.width));
        const KoPenCursor cursor = KoPenCursor::cursorFor(c.authDraw, c.mode, c.width, pictures);
        EXPECT_EQ(cursor.shape, c.expected.shape);
        EXPECT_EQ(cursor.imageName, c.expected.imageName);
        EXPECT_EQ(cursor.hotSpot, c.expected.hotSpot);
    }

    KoPenModel pen;
    // A reset pen may not draw, so the arrow is expected. Granting permission makes its mode "01"
    // at width 3 select mousePen3.
    pen.resetPen();
    EXPECT_EQ(KoPenCursor::cursorFor(pen, pictures).shape, Shape::Arrow);
    pen.setAuthDraw(true);
    EXPECT_EQ(KoPenCursor::cursorFor(pen, pictures).imageName, "mousePen3");
}

} // namespace
