/*
 * Checks the small UI helpers one at a time: colour construction, font lookup, widget geometry,
 * stored and painted background colours, attributed label text, label centring, JPEG re-encoding,
 * colour swatches and animated-GIF detection. Each test builds its own widgets or images, calls
 * one helper and checks the visible result. The tests share no state, so they may run in any
 * order.
 */
#include "ui/AttributedStringCustom.h"
#include "ui/BackgroundColor.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "foundation/ImageScale.h"
#include "ui/KoCenterLabel.h"
#include "ui/KoImageAdditions.h"
#include "ui/KoImageGif.h"
#include "ui/ViewLayout.h"

#include <QBuffer>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>

TEST(ColorCustom, TakesComponentsOn255ScaleAndAlphaAsGiven)
{
    // Alpha values from 0 to 1 pass through unchanged. The case of 255 is expected to come out
    // fully opaque at 1.0, so alpha is not read on the 0–255 scale the colour components use.
    struct Case { double alpha; double expectedAlpha; };
    for (const Case &c : {Case{0.5, 0.5}, Case{1.0, 1.0}, Case{0.0, 0.0}, Case{255.0, 1.0}}) {
        const QColor color = ColorCustom::rgbaColor(255, 0, 51, c.alpha);
        EXPECT_TRUE(color.isValid());
        // Streaming the alpha names the failing case in the test output.
        EXPECT_NEAR(color.alphaF(), c.expectedAlpha, 1e-4) << c.alpha;
        EXPECT_EQ(color.red(), 255);
        EXPECT_EQ(color.blue(), 51);
    }
    EXPECT_EQ(ColorCustom::rgbColor(10, 94, 250), QColor(10, 94, 250));
    // The main background colour must be the same grey as the classic gray.
    EXPECT_EQ(ColorCustom::mainBGColor(), ColorCustom::classicGrayColor());
    EXPECT_EQ(ColorCustom::classicGrayColor(), QColor(246, 246, 246));
    EXPECT_EQ(ColorCustom::drakBrown(), QColor(58, 53, 54));
}

TEST(FontCustom, SizesArePixelsAndFacesFallBackToInstalledOnes)
{
    const QFont medium = FontCustom::koMediumFontWithSize(14);
    EXPECT_EQ(medium.pixelSize(), 14);
    // QFontInfo reports the family that was actually matched, not the one requested, so the medium
    // face must resolve to a font installed on the machine.
    EXPECT_EQ(QFontInfo(medium).family(), QStringLiteral("Comic Neue"));

    const QFont chinese = FontCustom::koPingFangSCRegularWithSize(12.4);
    // A fractional size of 12.4 yields a pixel size of 12, because QFont pixel sizes are whole
    // numbers.
    EXPECT_EQ(chinese.pixelSize(), 12);
    EXPECT_TRUE(QFontInfo(chinese).family().startsWith(QStringLiteral("Noto Sans CJK")));

    EXPECT_EQ(FontCustom::systemFontOfSize(16).pixelSize(), 16);
    EXPECT_TRUE(FontCustom::boldSystemFontOfSize(16).bold());
}

TEST(ViewLayout, EdgesUseXPlusWidthAndSettersKeepTheRest)
{
    QWidget view;
    // Edges are derived from x, y, width and height. Right is 10 + 30 = 40, bottom is 20 + 40 =
    // 60, and the centre is (10 + 15, 20 + 20) = (25, 40).
    view.setGeometry(10, 20, 30, 40);
    EXPECT_EQ(ViewLayout::right(&view), 40);
    EXPECT_EQ(ViewLayout::bottom(&view), 60);
    EXPECT_EQ(ViewLayout::center(&view), QPointF(25, 40));

    // setRight moves the view rather than resizing it: x becomes 100 − 30 = 70 and the width is
    // kept.
    ViewLayout::setRight(&view, 100);
    EXPECT_EQ(view.geometry(), QRect(70, 20, 30, 40));

    // Centring subtracts half the size: y = 100 − 40/2 = 80, then x = 50 − 30/2 = 35.
    ViewLayout::setCenterY(&view, 100);
    EXPECT_EQ(view.geometry(), QRect(70, 80, 30, 40));
    ViewLayout::setCenterX(&view, 50);
    EXPECT_EQ(view.geometry(), QRect(35, 80, 30, 40));

    // setBottom gives y = 200 − 40 = 160. The later setWidth changes only the width, so x stays at
    // 35.
    ViewLayout::setBottom(&view, 200);
    ViewLayout::setWidth(&view, 12);
    EXPECT_EQ(view.geometry(), QRect(35, 160, 12, 40));
}

TEST(BackgroundColor, IsStoredWithTheWidgetAndPainted)
{
    QWidget view;
    // A widget that was never given a colour reports an invalid QColor.
    EXPECT_FALSE(BackgroundColor::backgroundColor(&view).isValid());
    view.resize(8, 8);
    BackgroundColor::setBackgroundColor(&view, QColor(73, 66, 67));
    EXPECT_EQ(BackgroundColor::backgroundColor(&view), QColor(73, 66, 67));
    QImage image(view.size(), QImage::Format_ARGB32);
    // The image is filled red first, so the centre pixel can only match if render actually paints
    // the stored colour rather than just keeping it.
    image.fill(Qt::red);
    view.render(&image);
    EXPECT_EQ(image.pixelColor(4, 4), QColor(73, 66, 67));
}

TEST(AttributedString, CentredTextKeepsFontAndColourOnALabel)
{
    const QFont font = FontCustom::systemFontOfSize(13);
    const AttributedString text = AttributedStringCustom::centeredAttributedString("<b>上课</b>", font, Qt::red);
    EXPECT_EQ(text.alignment, Qt::AlignCenter);
    QLabel label;
    text.applyTo(&label);
    // Plain-text format keeps the markup as literal characters, so the label shows the tags
    // instead of bold text.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), QStringLiteral("<b>上课</b>"));
    EXPECT_EQ(label.font().pixelSize(), 13);
    // The colour is checked in the Disabled group, so it must also be applied for disabled labels.
    EXPECT_EQ(label.palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::red));
}

TEST(KoCenterLabel, LeavesAnEmptyLabelAlone)
{
    QLabel label;
    label.setAutoFillBackground(true);
    // With no text, centerText changes nothing: the enabled state, background filling and default
    // left alignment all stay as they were.
    KoCenterLabel::centerText(&label);
    EXPECT_TRUE(label.isEnabled());
    EXPECT_TRUE(label.autoFillBackground());
    EXPECT_EQ(label.alignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

TEST(KoCenterLabel, ShowsThePlainCharactersOfTextWithSeveralRunsCentredAndWhite)
{
    QLabel label;
    label.setFrameShape(QFrame::Box);
    label.setTextFormat(Qt::RichText);
    label.setText(QStringLiteral("<b>版权</b>所有 <i>Vantiko</i>"));
    // Rich text made of several formatted runs is flattened to its characters with the tags
    // dropped. The label is then shown centred, disabled and frameless, with white disabled-state
    // text.
    KoCenterLabel::centerText(&label);
    EXPECT_EQ(label.text(), QStringLiteral("版权所有 Vantiko"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_FALSE(label.isEnabled());
    EXPECT_EQ(label.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(label.palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::white));
}

TEST(ImageScale, ReencodesAsJpegAtTheFactor)
{
    // A null image gives a null result rather than an encoded empty one.
    EXPECT_TRUE(ImageScale::representeWithCompressionFactor(QImage(), 0.2).isNull());

    QImage image(64, 48, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.setPen(Qt::black);
    // Crossing diagonal lines give sharp black-on-white edges, which lossy JPEG blurs more at
    // lower quality.
    for (int x = 0; x < 64; x += 3)
        painter.drawLine(x, 0, 63 - x, 47);
    painter.end();

    // Sums the absolute grey-level difference over every pixel of the source, so the re-encoded
    // image must have the same size.
    auto error = [&image](const QImage &reencoded) {
        long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += std::abs(qGray(image.pixel(x, y)) - qGray(reencoded.pixel(x, y)));
        return sum;
    };
    const QImage low = ImageScale::representeWithCompressionFactor(image, 0.2);
    const QImage high = ImageScale::representeWithCompressionFactor(image, 1.0);
    ASSERT_FALSE(low.isNull());
    EXPECT_EQ(low.size(), image.size());
    // Quality 0.2 must lose more detail than quality 1.0, which shows the factor is used as the
    // JPEG quality.
    EXPECT_GT(error(low), error(high));
}

TEST(KoImageAdditions, SwatchFillsTheSizeAndEmptySizesGiveNone)
{
    // Both an all-zero size and a size with only one zero side produce a null image.
    EXPECT_TRUE(KoImageAdditions::swatchWithColor(Qt::red, QSize(0, 0)).isNull());
    EXPECT_TRUE(KoImageAdditions::swatchWithColor(Qt::red, QSize(0, 5)).isNull());
    const QImage swatch = KoImageAdditions::swatchWithColor(QColor(10, 94, 250), QSize(3, 2));
    EXPECT_EQ(swatch.size(), QSize(3, 2));
    EXPECT_EQ(swatch.pixelColor(2, 1), QColor(10, 94, 250));
}

namespace {

// 1 × 1 GIFs with one frame and with two (white, then black).
const QByteArray kStillGif = QByteArray::fromHex(
    "47494638396101000100f00000ffffff00000021f90400000000002c00000000010001000002024401003b");
const QByteArray kAnimatedGif = QByteArray::fromHex(
    "47494638396101000100f00000ffffff00000021f904000000000021ff0b4e45545343415045322e3003010000002c0000"
    "00000100010000020244010021f90400000000002c00000000010001008000000000000002024401003b");

} // namespace

// Only data with more than one frame counts as animated; a single-frame GIF and non-image bytes
// both give false.
TEST(KoImageGif, AnswersWhetherTheImageIsAnimated)
{
    EXPECT_TRUE(KoImageGif::isGifImage(kAnimatedGif));
    EXPECT_FALSE(KoImageGif::isGifImage(kStillGif));
    EXPECT_FALSE(KoImageGif::isGifImage(QByteArray("not an image")));
}
