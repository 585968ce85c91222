/*
 * Exercises the shared UI controls through what they show and report: labels, coloured and image
 * buttons, the logo view and the gradient view. Several tests render a widget with grab() and scan
 * its pixels, so they check painted output and not only stored properties. Others run a control
 * through a table of actions in order on one instance, checking the painted colour and stored
 * flags after each step. Every widget is owned by a unique_ptr or lives on the stack, so each test
 * tears down its own controls.
 */
#include "TestSupport.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoBGColorButton.h"
#include "ui/KoBaseButton.h"
#include "ui/KoGradientView.h"
#include "ui/KoHoverButton.h"
#include "ui/KoLabel.h"
#include "ui/KoLogoImageView.h"

#include <QFontMetricsF>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Scans rows top to bottom and returns at the first pixel the predicate accepts, so only a false
// answer costs a full scan; an empty image gives false.
bool hasPixel(const QImage &image, const std::function<bool(QColor)> &test)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

} // namespace

TEST(KoLabel, ANullTextKeepsTheShownStringAndMarkupStaysLiteral)
{
    std::unique_ptr<KoLabel> label(KoLabel::singleLine());
    label->setText("第一");
    // A null QString is stored as the text, but the label keeps showing the previous string, so
    // text() and stringValue() disagree after this call.
    label->setText(QString());
    EXPECT_TRUE(label->text().isNull());
    EXPECT_EQ(label->stringValue(), QStringLiteral("第一"));
    // An empty but non-null string, unlike the null one above, does replace the shown string.
    label->setText("");
    EXPECT_EQ(label->stringValue(), QString(""));

    // A text from outside that looks like markup is drawn as its characters.
    label->setText("<font color=red>A</font>");
    label->resize(300, 30);
    // Forcing black text means any red pixel can only come from interpreted markup, and lets dark
    // pixels below stand for ink.
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    const QImage image = label->grab().toImage();
    // Looks for strongly red, non-transparent pixels; finding none means the font tag was not
    // applied as colour.
    EXPECT_FALSE(hasPixel(image, [](QColor c) { return c.red() > 150 && c.green() < 100 && c.alpha() > 0; }));
    // Holds the x of the rightmost dark, non-transparent pixel; -1 means no ink was found.
    int rightmostInk = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0 && image.pixelColor(x, y).lightness() < 128)
                rightmostInk = std::max(rightmostInk, x);
    // Rendered as markup, only the single letter would be drawn, so ink reaching nearly the
    // advance width of the literal prefix shows the characters themselves were drawn; the 5-pixel
    // slack absorbs antialiasing and side bearing.
    EXPECT_GT(rightmostInk, QFontMetricsF(label->font()).horizontalAdvance("<font color=red>A") - 5);
}

TEST(KoLabel, MultiLineWrapsInsideWordsAndSingleLineKeepsOneLine)
{
    std::unique_ptr<KoLabel> multi(KoLabel::multiLine());
    std::unique_ptr<KoLabel> single(KoLabel::singleLine());
    // A long string with no spaces, so any wrapping has to break inside the word.
    const QString word = "https://example.org/a-very-long-address-without-any-space";
    multi->setText(word);
    single->setText(word);
    const qreal lineHeight = QFontMetricsF(multi->font()).height();
    // At 80 pixels wide the multi-line label must break mid-word into more than three lines.
    EXPECT_GT(multi->textHeightForWidth(80), 3 * lineHeight);
    // The single-line label stays one line high at the same narrow width, within one pixel.
    EXPECT_NEAR(single->textHeightForWidth(80), lineHeight, 1);
    // With ample width the multi-line label also needs only one line, so its height comes from
    // wrapping and not from a fixed line count.
    EXPECT_NEAR(multi->textHeightForWidth(10000), lineHeight, 1);
}

TEST(KoBGColorButton, PaintsTheColourOfEachStateAndKeepsTheSelectedFlag)
{
    std::unique_ptr<KoBGColorButton> button(KoBGColorButton::mainStyleBtn());
    const QColor normal = ColorCustom::lightBrown(), highlight = ColorCustom::hoverBrown(),
                 selected = ColorCustom::drakBrown(), custom(1, 2, 3);
    EXPECT_EQ(button->backgroundColor(), normal);
    EXPECT_FALSE(button->selectState());
    EXPECT_FALSE(button->highlightsWhenPressed());

    // Each step runs its action and then checks both the colour actually painted, read through
    // BackgroundColor, and the select flag. The rows show that turnToHighLight and turnToNormal
    // repaint without clearing selection, that turnToSelected paints the selected colour without
    // setting the flag, and that a new highlight colour is only stored while a new normal colour
    // is painted at once.
    const struct
    {
        const char *step;
        std::function<void()> action;
        QColor painted;
        bool selectState;
    } steps[] = {
        {"select", [&] { button->setSelectState(true); }, selected, true},
        {"hover while selected", [&] { button->turnToHighLight(); }, highlight, true},
        {"normal while selected", [&] { button->turnToNormal(); }, normal, true},
        {"deselect", [&] { button->setSelectState(false); }, normal, false},
        {"selected look only", [&] { button->turnToSelected(); }, selected, false},
        {"new highlight colour is only stored", [&] { button->setHighlightBGColor(custom); }, selected, false},
        {"new normal colour is painted", [&] { button->setNormalBGColor(custom); }, custom, false},
    };
    for (const auto &step : steps) {
        step.action();
        // Streaming the step name labels the failing row in the test output.
        EXPECT_EQ(BackgroundColor::backgroundColor(button.get()), step.painted) << step.step;
        EXPECT_EQ(button->selectState(), step.selectState) << step.step;
    }

    // A plain base button still tracks selection but has no background colour, so
    // backgroundColor() returns an invalid QColor.
    KoBaseButton plain;
    plain.setSelectState(true);
    EXPECT_TRUE(plain.selectState());
    EXPECT_FALSE(plain.backgroundColor().isValid());
}

TEST(KoBaseButton, ReportsClicksToItsTargetWithItself)
{
    // A local QObject target records the tag of whichever button calls it, which shows the button
    // passes itself to the method registered with addTarget.
    struct Target : QObject
    {
        QList<int> tags;
        void clicked(KoBaseButton *button) { tags << button->tag(); }
    } target;
    std::unique_ptr<KoBaseButton> button(KoBaseButton::alternateImageButton());
    // A real size is needed so the simulated click at the widget's centre lands inside it.
    button->resize(40, 20);
    button->setTag(7);
    button->addTarget(&target, &Target::clicked);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(target.tags, QList<int>{7});
    // The alternateImageButton factory also sets the image to stretch on both axes and to swap to
    // an alternate image while pressed.
    EXPECT_EQ(button->imageScaling(), KoImageView::Scaling::AxesIndependently);
    EXPECT_TRUE(button->showsAlternateImageWhenPressed());
}

TEST(KoHoverButton, SwapsImagesOnlyWhenItsOwnerSaysSo)
{
    KoHoverButton button;
    const QIcon normal = BundleImage::imageNamed("stulogo");
    ASSERT_FALSE(normal.isNull());
    // Calling hoverState before any image exists leaves the image null.
    button.hoverState();
    EXPECT_TRUE(button.image().isNull());
    button.setNormalImage(normal);
    // Equal cacheKey values show the button holds the same icon data that was set.
    EXPECT_EQ(button.image().cacheKey(), normal.cacheKey());
    button.hoverState();
    EXPECT_TRUE(button.image().isNull()) << "no hover image set: none shown";
    const QIcon hover = BundleImage::imageNamed("stulogoBG");
    button.setHoverImage(hover);
    EXPECT_TRUE(button.image().isNull()) << "storing the hover image shows nothing yet";
    button.hoverState();
    EXPECT_EQ(button.image().cacheKey(), hover.cacheKey());
    button.normalState();
    EXPECT_EQ(button.image().cacheKey(), normal.cacheKey());
}

TEST(KoLogoImageView, StretchesTheBackgroundAndCentresTheMark)
{
    KoLogoImageView logo;
    logo.resize(300, 100);
    logo.show();
    EXPECT_FALSE(logo.image().isNull());
    EXPECT_FALSE(logo.logoView()->image().isNull());
    EXPECT_EQ(logo.imageScaling(), KoImageView::Scaling::AxesIndependently);
    // At 300x100 a 109x34 mark is centred: (300 - 109) / 2 = 95.5 and (100 - 34) / 2 = 33, giving
    // the expected origin (96, 33) with the half pixel rounded up.
    EXPECT_EQ(logo.logoView()->geometry(), QRect(96, 33, 109, 34));
    // An unknown image name yields a null icon rather than an error.
    EXPECT_TRUE(BundleImage::imageNamed("no-such-image").isNull());
}

TEST(KoGradientView, RunsLeftToRightWithThreeStopsForTwoColours)
{
    const QColor from(233, 79, 99), to(252, 92, 65);
    std::unique_ptr<KoGradientView> view(KoGradientView::gradientViewFromColor(from, to, 0.4));
    ASSERT_TRUE(view->gradientLayer().has_value());
    // Locations 0, 0.4, 1 with points (0,0) to (1,0) describe a horizontal, left-to-right gradient
    // in unit coordinates.
    EXPECT_EQ(view->gradientLayer()->locations, (QList<qreal>{0, 0.4, 1}));
    EXPECT_EQ(view->gradientLayer()->startPoint, QPointF(0, 0));
    EXPECT_EQ(view->gradientLayer()->endPoint, QPointF(1, 0));

    view->resize(200, 10);
    const QImage image = view->grab().toImage();
    // Allows 3 per channel for rounding in the rendered pixels.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    };
    EXPECT_TRUE(near(image.pixelColor(0, 5), from));
    // On a 200-pixel width the end colour is already reached at x 100 and stays to the right edge,
    // while x 40 lies mid-blend and matches neither end.
    EXPECT_TRUE(near(image.pixelColor(100, 5), to));
    EXPECT_TRUE(near(image.pixelColor(199, 5), to));
    EXPECT_FALSE(near(image.pixelColor(40, 5), from) || near(image.pixelColor(40, 5), to));

    // An out-of-range middle location of 1.5 is kept as given, not clamped.
    std::unique_ptr<KoGradientView> odd(KoGradientView::gradientViewFromColor(from, to, 1.5));
    EXPECT_EQ(odd->gradientLayer()->locations, (QList<qreal>{0, 1.5, 1}));
}
