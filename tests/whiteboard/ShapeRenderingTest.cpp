/*
 * Draws received shapes onto a transparent layer, the way the canvas does, and checks single
 * pixels. It covers round dots for one-point strokes, an eraser that clears only the layer, mitred
 * rectangles and an ellipse, widths and font sizes following the scale, and notes showing their
 * text as plain text. Each picture is also saved to the build folder.
 */
#include "whiteboard/KQCommentModelFilter.h"
#include "whiteboard/KQCommentWords.h"
#include "whiteboard/ShapeDrawing.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

const QColor kPage(200, 220, 255);

std::shared_ptr<KQBaseShape> received(const QJsonObject &info, double scale = 1.0)
{
    // Takes an already-parsed object, skipping the text reader.
    return KQCommentModelFilter::drawActionshapeInfoDic(info, scale);
}

// The canvas's layer: a transparent image the shapes are drawn onto in order.
QImage layerOf(const QList<std::shared_ptr<KQBaseShape>> &shapes, QSize size = QSize(200, 120))
{
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent, so pixels the eraser clears read as alpha 0 rather than as a colour.
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto &shape : shapes)
        ShapeDrawing::drawShape(painter, *shape);
    return layer;
}

// The layer over the page picture, as the courseware area shows it.
QImage overPage(const QImage &layer)
{
    QImage page(layer.size(), QImage::Format_ARGB32_Premultiplied);
    page.fill(kPage);
    QPainter painter(&page);
    // Draws the layer over the page with the default source-over mode, so cleared pixels show the
    // page colour.
    painter.drawImage(0, 0, layer);
    return page;
}

// Saves the picture in the build folder to be looked at.
void keep(const QImage &image, const char *name)
{
    const QString dir = QStringLiteral(VANTIKO_BINARY_DIR "/whiteboard-rendering");
    QDir().mkpath(dir);
    image.save(dir + "/" + QString::fromUtf8(name) + ".png");
}

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// The painted rows of column x.
int paintedRows(const QImage &image, int x)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += alphaAt(image, x, y) > 127 ? 1 : 0;
    return rows;
}

TEST(ShapeRendering, OnePointStrokeIsARoundDotOfTheScaledWidth)
{
    // Width 20 at scale 0.5 gives a 10 px dot centred at (50,50). The second stroke's three equal
    // points fall at (100,50).
    const QImage layer = layerOf({received({{"drawMode", "01"}, {"color", "(255,0,0)"}, {"lineWidth", 20},
                                             {"points", "100,100,1|"}}, 0.5),
                                  received({{"drawMode", "01"}, {"color", "(0,0,255)"}, {"lineWidth", 20},
                                             {"points", "200,100,1|200,100,2|200,100,3|"}}, 0.5)});
    keep(layer, "one-point-strokes");
    EXPECT_EQ(QColor(layer.pixel(50, 50)).red(), 255);
    EXPECT_GT(alphaAt(layer, 50, 50), 250);
    EXPECT_EQ(paintedRows(layer, 50), 10) << "a dot 10 px across";
    // (45,45) is about 7.1 px from the centre, outside a 5 px radius, though it lies inside a
    // square of the same width.
    EXPECT_EQ(alphaAt(layer, 45, 45), 0) << "round, not square";
    EXPECT_GT(alphaAt(layer, 45, 50), 100);
    EXPECT_GT(alphaAt(layer, 100, 50), 250) << "points that coincide make a dot too";
}

TEST(ShapeRendering, EraserClearsEarlierShapesOnlyAndNeverThePage)
{
    const auto band = [](const char *colour, const char *points) {
        return received({{"drawMode", "01"}, {"color", colour}, {"lineWidth", 20}, {"points", points}});
    };
    // A red band at y = 30, then an eraser 30 wide down x = 100, then a green band at y = 80.
    // Order decides what gets cleared.
    const QImage layer = layerOf({band("(255,0,0)", "10,30,1|190,30,2|"),
                                  received({{"drawMode", "07"}, {"lineWidth", 30}, {"points", "100,0,3|100,119,4|"}}),
                                  band("(0,160,0)", "10,80,5|190,80,6|")});
    const QImage shown = overPage(layer);
    keep(layer, "eraser-layer");
    keep(shown, "eraser-over-page");

    EXPECT_EQ(alphaAt(layer, 100, 30), 0) << "the earlier red band is cleared under the eraser";
    EXPECT_EQ(QColor(layer.pixel(40, 30)).red(), 255) << "and stays beside it";
    EXPECT_EQ(QColor(layer.pixel(100, 80)).green(), 160) << "the later green band is not cleared";
    EXPECT_EQ(QColor(shown.pixel(100, 30)), kPage) << "the page picture shows through";
    // (100,5) was never painted, so the page shows there too.
    EXPECT_EQ(QColor(shown.pixel(100, 5)), kPage);
}

TEST(ShapeRendering, ReceivedRectanglesHaveSquareCornersWhicheverWayTheyWereDrawn)
{
    const auto rectangle = [](const char *points) {
        return received({{"drawMode", "03"}, {"color", "(0,0,0)"}, {"lineWidth", 10}, {"points", points}});
    };
    const QImage down = layerOf({rectangle("40,30,1|160,90,2|")});
    const QImage up = layerOf({rectangle("160,90,1|40,30,2|")});
    keep(down, "rectangle");
    // Reversed points give a negative size, and the picture must match pixel for pixel.
    EXPECT_EQ(down, up) << "a negative size draws the same rectangle";
    // The stroke is 10 wide around the edges, so the outer corner is at (35,25).
    EXPECT_GT(alphaAt(down, 36, 26), 250) << "a mitred corner is filled to its tip";
    // Near the opposite outer corner at (165,95).
    EXPECT_GT(alphaAt(down, 163, 93), 250);
    EXPECT_EQ(alphaAt(down, 100, 60), 0) << "not filled";

    const QImage ellipse = layerOf({received({{"drawMode", "04"}, {"lineWidth", 4}, {"points", "40,30,1|160,90,2|"}})});
    keep(ellipse, "ellipse");
    EXPECT_GT(alphaAt(ellipse, 100, 30), 200);
    // (41,31) is inside the box's corner but outside the ellipse.
    EXPECT_EQ(alphaAt(ellipse, 41, 31), 0) << "the ellipse leaves the box's corners";
}

TEST(ShapeRendering, WidthsAndFontSizesFollowTheScale)
{
    const QImage layer = layerOf({received({{"drawMode", "02"}, {"lineWidth", 6}, {"points", "40,101,1|360,101,2|"}},
                                           0.5)});
    keep(layer, "half-scale-line");
    // The line sits at y = 50.5 with width 3, so it covers y = 49 to 52, exactly rows 49, 50 and
    // 51.
    EXPECT_EQ(paintedRows(layer, 100), 3) << "width 6 at scale 0.5 strokes 3 px";

    auto note = received({{"drawMode", "05"}, {"size", 40}, {"text", "你好"}, {"points", "0,0,1|100,10,2|"}}, 0.5);
    // Size 40 at scale 0.5 gives a 20 px font.
    EXPECT_EQ(static_cast<KQCommentWords *>(note.get())->font().pixelSize(), 20);
}

TEST(ShapeRendering, NoteShowsItsPlainTextAndItsBoxGrowsToTheText)
{
    auto shape = received({{"drawMode", "05"}, {"color", "(200,0,0)"}, {"size", 28},
                           {"text", "第一行 <b>not bold</b>\n第二行"}, {"points", "20,20,1|180,30,2|"}});
    auto *note = static_cast<KQCommentWords *>(shape.get());
    const QImage layer = layerOf({shape});
    keep(layer, "note");

    // Its points give a 160 x 10 box. The top-left and width follow the points, but the height
    // grows to fit two lines.
    const QRectF box = note->scaleRect();
    EXPECT_EQ(box.topLeft(), QPointF(20, 20));
    EXPECT_EQ(box.width(), 160);
    EXPECT_GE(box.height(), 2 * 28) << "two lines of 28 px";
    // The tags stay literal characters, not markup.
    EXPECT_EQ(note->textStorage()->toPlainText(), "第一行 <b>not bold</b>\n第二行");
    EXPECT_EQ(note->textStorage()->documentMargin(), 0);

    int redRows = 0;
    // Counts rows of the box holding at least one strongly red opaque pixel. The break counts each
    // row only once.
    for (int y = int(box.top()); y < int(box.bottom()) && y < layer.height(); ++y) {
        for (int x = int(box.left()); x < int(box.right()); ++x) {
            if (alphaAt(layer, x, y) > 200 && QColor(layer.pixel(x, y)).red() > 150) {
                ++redRows;
                break;
            }
        }
    }
    // More than 28 rows means glyphs span more than one line's height.
    EXPECT_GT(redRows, 28) << "glyphs on both lines, in the note's colour";
}

} // namespace
