/*
 * Tests Rotated's turning of an image about its centre, creation of LADSliderCell and LADSlider
 * from knob and bar images, how a bar image is prepared for its side of the knob, the cell's knob
 * and bar geometry, and a painted slider whose pictures follow its value.
 */
#include "devicetest/slider/LADSlider.h"
#include "devicetest/slider/LADSliderCell.h"
#include "devicetest/slider/Rotated.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

QImage filled(int width, int height, const QColor &color)
{
    // A format with alpha, so the clear corners of a rotated canvas can be checked for alpha 0.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

TEST(Rotated, TurnsAboutTheCentreOntoACanvasSizedForTheAngle)
{
    QImage source = filled(100, 60, Qt::red);
    // A marker in the top-left corner shows where the picture went.
    source.setPixelColor(0, 0, Qt::blue);
    struct Case
    {
        double degrees;
        QSize canvas;
        bool same;
    };
    // Quarter turns swap width and height; multiples of 360, negative ones included, return the
    // same image (equal cacheKey), so no copy is made; 45 degrees is expected on a 120 by 120
    // canvas.
    const QList<Case> cases = {
        {0, QSize(100, 60), true},    {360, QSize(100, 60), true},    {-720, QSize(100, 60), true},
        {90, QSize(60, 100), false},  {-270, QSize(60, 100), false},  {450, QSize(60, 100), false},
        {180, QSize(100, 60), false}, {-90, QSize(60, 100), false},   {45, QSize(120, 120), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        const QImage turned = Rotated::imageRotated(source, c.degrees);
        EXPECT_EQ(turned.size(), c.canvas);
        EXPECT_EQ(turned.cacheKey() == source.cacheKey(), c.same);
    }
    // Counter-clockwise on screen: the top-left corner ends bottom-left, and a
    // half turn puts it bottom-right.
    EXPECT_EQ(Rotated::imageRotated(source, 90).pixelColor(0, 99), QColor(Qt::blue));
    // The blue marker at (0, 0) ends at (0, 99) in the 60 by 100 canvas after 90 degrees, and at
    // (99, 59) after 180.
    EXPECT_EQ(Rotated::imageRotated(source, 180).pixelColor(99, 59), QColor(Qt::blue));
    // Off the quarter turns the picture sits in the middle of a clear canvas.
    const QImage diagonal = Rotated::imageRotated(source, 45);
    // (60, 60) is the centre of the 120 by 120 canvas and so inside the picture, while its corner
    // stays transparent.
    EXPECT_EQ(diagonal.pixelColor(60, 60), QColor(Qt::red));
    EXPECT_EQ(diagonal.pixelColor(0, 0).alpha(), 0);
}

TEST(LADSlider, NullImagesGiveNoCellAndNoSlider)
{
    const QImage knob = filled(10, 10, Qt::black);
    const QImage bar = filled(11, 4, Qt::gray);
    EXPECT_EQ(LADSliderCell::initWithKnobImage(QImage()), nullptr);
    EXPECT_NE(LADSliderCell::initWithKnobImage(knob), nullptr);
    // A null image in either bar, like a null knob, yields no cell.
    EXPECT_EQ(LADSliderCell::initWithKnobImage(knob, {bar, {}}, {QImage(), {}}), nullptr);
    EXPECT_EQ(LADSliderCell::initWithKnobImage(QImage(), {bar, {}}, {bar, {}}), nullptr);
    EXPECT_EQ(LADSlider::initWithKnobImage(QImage()), nullptr);
    EXPECT_EQ(LADSlider::initWithKnobImage(knob, bar, QImage()), nullptr);

    // A slider built directly has a cell but no knob image.
    std::unique_ptr<LADSlider> plain(new LADSlider);
    ASSERT_NE(plain->sliderCell(), nullptr) << "a slider made in code has its cell";
    EXPECT_TRUE(plain->knobImage().isNull());
    std::unique_ptr<LADSlider> full(LADSlider::initWithKnobImage(knob, bar, bar));
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->sliderCell()->hasBarImages());
}

TEST(LADSlider, BarImagesWithoutCapsStretchOnlyAtTheKnobsEnd)
{
    const QImage bar = filled(11, 4, Qt::gray);
    struct Case
    {
        Qt::Orientation orientation;
        bool minimum;
        QMargins caps;
        QSize size;
    };
    // Each bar is 11 pixels long and gets a 10-pixel cap at the end away from the knob, so only
    // the one pixel next to the knob stretches; vertical bars are turned to 4 by 11.
    const QList<Case> cases = {
        {Qt::Horizontal, true, QMargins(10, 0, 0, 0), QSize(11, 4)},
        {Qt::Horizontal, false, QMargins(0, 0, 10, 0), QSize(11, 4)},
        {Qt::Vertical, true, QMargins(0, 0, 0, 10), QSize(4, 11)},
        {Qt::Vertical, false, QMargins(0, 10, 0, 0), QSize(4, 11)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.orientation) << c.minimum);
        const LADBarImage prepared = LADSlider::preparedBarImage({bar, {}}, c.minimum, c.orientation);
        EXPECT_EQ(prepared.capInsets, c.caps);
        EXPECT_EQ(prepared.image.size(), c.size);
    }
    const LADBarImage capped{bar, QMargins(2, 0, 2, 0)};
    // Given insets, a bar keeps them and is not turned, even for a vertical slider.
    EXPECT_EQ(LADSlider::preparedBarImage(capped, true, Qt::Vertical).capInsets, capped.capInsets);
    EXPECT_EQ(LADSlider::preparedBarImage(capped, true, Qt::Vertical).image.size(), QSize(11, 4));
}

TEST(LADSliderCell, TheKnobSitsCentredAndTheBarSplitsAtItsCentre)
{
    std::unique_ptr<LADSliderCell> cell =
        LADSliderCell::initWithKnobImage(filled(10, 16, Qt::black), {filled(4, 6, Qt::gray), {}},
                                         {filled(4, 8, Qt::gray), {}});
    ASSERT_NE(cell, nullptr);
    // The 10 by 16 knob is centred in the 20 by 20 rect: x = 40 + (20 - 10) / 2 = 45, y = (20 -
    // 16) / 2 = 2.
    EXPECT_EQ(cell->placeKnob(QRectF(40, 0, 20, 20)), QRectF(45, 2, 10, 16));

    const QRectF bar(2, 7, 196, 6);
    // The split is at the knob's centre x = 50: the before part runs from x 2, width 48, at the
    // bar's height 6.
    EXPECT_EQ(cell->beforeKnobRect(bar), QRectF(2, 7, 48, 6));
    // The 8-pixel-high after image is centred on the bar's centre y 10, so y 6, and runs from 50
    // to 198, width 148.
    EXPECT_EQ(cell->afterKnobRect(bar), QRectF(50, 6, 148, 8)) << "up to the bar's end";

    cell->setVertical(true);
    cell->placeKnob(QRectF(0, 90, 20, 20));
    const QRectF column(7, 2, 6, 196);
    // Vertically the knob's centre y 100 splits the column; the 4-pixel-wide images are centred on
    // x 10, so x 8.
    EXPECT_EQ(cell->beforeKnobRect(column), QRectF(8, 2, 4, 98));
    EXPECT_EQ(cell->afterKnobRect(column), QRectF(8, 100, 4, 98));
}

TEST(LADSlider, PaintsItsPicturesAndFollowsTheKnob)
{
    const QImage knob = filled(12, 12, Qt::black);
    std::unique_ptr<LADSlider> slider(LADSlider::initWithKnobImage(knob, filled(6, 4, Qt::green),
                                                                   filled(6, 4, Qt::blue)));
    ASSERT_NE(slider, nullptr);
    slider->resize(200, 24);
    slider->setRange(0, 100);
    slider->setValue(25);
    // grab paints the slider, which places the knob, so currentKnobRect is read afterwards.
    const QImage first = slider->grab().toImage();
    const QPointF knobAt25 = slider->sliderCell()->currentKnobRect().center();
    EXPECT_EQ(first.pixelColor(knobAt25.toPoint()), QColor(Qt::black));
    // At 15 pixels either side of the knob, on the middle row y 12, the green bar shows before it
    // and the blue one after.
    EXPECT_EQ(first.pixelColor(QPoint(int(knobAt25.x()) - 15, 12)), QColor(Qt::green));
    EXPECT_EQ(first.pixelColor(QPoint(int(knobAt25.x()) + 15, 12)), QColor(Qt::blue));

    slider->setValue(75);
    // Painting again moves the knob rect to value 75, over 50 pixels further right.
    slider->grab();
    EXPECT_GT(slider->sliderCell()->currentKnobRect().center().x(), knobAt25.x() + 50);
}

} // namespace
