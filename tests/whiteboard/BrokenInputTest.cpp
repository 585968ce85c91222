// Broken shape JSON goes through parsing, building and drawing with a clear
// outcome: no shape, or a shape that draws. Run under the address and
// undefined-behaviour sanitizers too (see the README).
#include "whiteboard/DrawingBudget.h"
#include "whiteboard/KQBlankCommentView.h"
#include "whiteboard/KQCommentModelFilter.h"
#include "whiteboard/KQCommentPath.h"
#include "whiteboard/KQCommentWords.h"
#include "whiteboard/ShapeDrawing.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Draws each shape in list order onto a 160 x 120 transparent layer with antialiasing, then throws
// the image away. The point is that drawing finishes: it runs under the warning handler in the
// first test and under the sanitizers. Each pointer is dereferenced, so callers put only non-null
// shapes in the list.
void drawAll(const QList<std::shared_ptr<KQBaseShape>> &shapes)
{
    QImage layer(160, 120, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto &shape : shapes)
        ShapeDrawing::drawShape(painter, *shape);
}

// Returns how many shapes the text made, after drawing them. The truncation test sums this count
// over every prefix of a command.
int takeShapeText(const QString &text, double scale)
{
    QList<std::shared_ptr<KQBaseShape>> shapes;
    // The text goes to both readers because a test text may be an object or an array. Per the
    // parser tests, an object gives no list and an array gives no single shape, so at most one
    // reader yields anything.
    if (auto shape = KQCommentModelFilter::drawActionWithShapeInfo(text, scale))
        shapes.append(shape);
    if (auto list = KQCommentModelFilter::blanKBoardWithShapsJsonData(text, scale))
        shapes += *list;
    drawAll(shapes);
    return int(shapes.size());
}

// Each entry hits a different edge: 64-bit extremes and 1e308 in points, widths far out of range
// or given as a string, an empty text and one holding NUL and an unpaired surrogate, empty point
// fields, objects and arrays where texts or numbers belong, an oversized colour, a list mixing
// texts, objects, arrays, null and a number, and a JSON string holding an object. brokenShapeCases
// refers to entries 13 and 14 by index, so the order matters.
const char *const kBrokenShapes[] = {
    R"j({"drawMode":"01","points":"9223372036854775807,-9223372036854775808,1|1e308,5,1|","lineWidth":3})j",
    R"j({"drawMode":"01","points":"1,1,1|50,50,2|","lineWidth":1e308})j",
    R"j({"drawMode":"01","points":"1,1,1|50,50,2|","lineWidth":-9223372036854775808})j",
    R"j({"drawMode":"07","points":"-99999999999999999999,5,1|","lineWidth":99999999999999999999})j",
    R"j({"drawMode":"03","points":"9223372036854775807,9223372036854775807,1|-9223372036854775807,0,1|","lineWidth":4})j",
    R"j({"drawMode":"04","points":"0,0,0|9223372036854775807,1,1|","lineWidth":"1e400"})j",
    R"j({"drawMode":"05","points":"0,0,0|9223372036854775807,9223372036854775807,1|","size":1e308,"text":"大"})j",
    R"j({"drawMode":"05","points":"0,0,0|-10,-10,1|","size":-9223372036854775808,"text":"x"})j",
    R"j({"drawMode":"05","points":"5,5,5|","size":9223372036854775807,"text":""})j",
    R"j({"drawMode":"05","points":"","text":"\u0000\ud800 ok"})j",
    R"j({"drawMode":"01","points":",,,||,|1,|,2|","lineWidth":2})j",
    R"j({"drawMode":"02","points":{"x":1},"color":[1,2,3],"lineWidth":{"a":1}})j",
    R"j({"drawMode":"03","color":"(999999999999999999999,-1e9,0x10)"})j",
    R"j(["{\"drawMode\":\"01\",\"points\":\"1,1|\"}",{"drawMode":"01"},["x"],null,7,"{\"drawMode\":\"05\",\"size\":1e308}"])j",
    R"j("{\"drawMode\":\"01\"}")j",
};

// Large inputs a peer can send in one command.
QString manyPoints(int count, bool scattered)
{
    // The text is built as bytes and read as Latin-1, so appendPointText writes plain ASCII
    // digits. When scattered, the points spread over 0..1059 x 0..839, for example i = 1 gives
    // (7919 % 1060, 104729 % 840) = (499, 569). Otherwise the points stay in the small box
    // 100..149 x 100..129.
    QByteArray text;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 x = scattered ? (i * 7919) % 1060 : 100 + i % 50;
        const qint64 y = scattered ? (i * 104729) % 840 : 100 + i % 30;
        KQBaseShape::appendPointText(text, x, y, i);
    }
    return QString::fromLatin1(text);
}

QString shapeText(const QJsonObject &info)
{
    // Writes compact JSON, so one shape command stays a single line of text.
    return QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact));
}

QString hugeNote()
{
    QStringList words;
    for (int i = 0; i < 400; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    // Sets size 16384 and 400 words "w0" to "w399", to push the font-size and size caps the first
    // test checks.
    return shapeText({{"drawMode", "05"}, {"size", 16384}, {"text", words.join(' ')}, {"points", "0,0,0|40,40,1|"}});
}

QString longNoteText()
{
    // Builds a note of 190,000 characters, checked against kMaxTextLength once parsed.
    return shapeText({{"drawMode", "05"}, {"size", 30}, {"text", QString(190000, u'x')}, {"points", "0,0,0|90,9,1|"}});
}

QString manyShapes(int count)
{
    QJsonArray elements;
    for (int i = 0; i < count; ++i)
        elements.append(shapeText({{"drawMode", "01"}, {"lineWidth", 2}, {"points", manyPoints(3, false)}}));
    return QString::fromUtf8(QJsonDocument(elements).toJson(QJsonDocument::Compact));
}

// Expects the same count from a text at each of the four scales the first test tries.
struct ShapeCase {
    QString text;
    int shapes; // made from the text at any scale
};

QList<ShapeCase> brokenShapeCases()
{
    QList<ShapeCase> cases;
    for (const char *text : kBrokenShapes)
        cases.append({QString::fromUtf8(text), 1});
    cases[13].shapes = 2; // the list: two of its elements make shapes
    cases[14].shapes = 0; // a JSON text, not an object
    cases.append({hugeNote(), 1});
    cases.append({longNoteText(), 1});
    // Builds 100,000 points packed in a small box, to test the point cap on one stroke.
    cases.append({shapeText({{"drawMode", "01"}, {"lineWidth", 3}, {"points", manyPoints(100000, false)}}), 1});
    cases.append({shapeText({{"drawMode", "01"}, {"lineWidth", 3}, {"points", manyPoints(20000, true)}}), 1});
    // Builds 4100 single-stroke elements. The list must come back cut to exactly
    // kMaxRoomStateShapes.
    cases.append({manyShapes(4100), int(KQCommentModelFilter::kMaxRoomStateShapes)});
    return cases;
}

// Every shape that comes out is bounded: widths and font sizes finite and
// within the board's sizes, points and text within their caps; and it draws
// without a warning from Qt.
TEST(BrokenShapeInput, HugeNumbersAndWrongTypesGiveShapesThatDraw)
{
    // The list is a static so that the captureless lambda below can reach it, since a
    // QtMessageHandler is a plain function pointer. It is cleared because a static outlives a
    // repeated test run.
    static QStringList warnings;
    warnings.clear();
    // Debug messages and those starting with "board: " are ignored. Any other message, such as a
    // QPainter warning raised while drawing, fails the test.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && !text.startsWith(QLatin1String("board: ")))
            warnings.append(text);
    });
    for (const ShapeCase &row : brokenShapeCases()) {
        SCOPED_TRACE(row.text.left(160).toStdString());
        // A fractional scale, zero, a negative scale and 1e300: the shape count must not depend on
        // the scale.
        for (double scale : {0.53, 0.0, -1.0, 1e300}) {
            QList<std::shared_ptr<KQBaseShape>> shapes;
            if (auto shape = KQCommentModelFilter::drawActionWithShapeInfo(row.text, scale))
                shapes.append(shape);
            if (auto list = KQCommentModelFilter::blanKBoardWithShapsJsonData(row.text, scale))
                shapes += *list;
            ASSERT_EQ(shapes.size(), row.shapes) << "scale " << scale;
            for (const auto &shape : shapes) {
                EXPECT_LE(shape->transedPoints().size(), KQBaseShape::kMaxPoints);
                if (shape->kind() == KQBaseShape::Kind::Words) {
                    auto &words = static_cast<KQCommentWords &>(*shape);
                    EXPECT_LE(words.text().size(), KQCommentWords::kMaxTextLength);
                    EXPECT_GE(words.font().pixelSize(), 1);
                    EXPECT_LE(words.font().pixelSize(), KQCommentWords::kLargestFontPixels);
                    EXPECT_LE(words.size(), KQBaseShape::kLargestSize);
                    EXPECT_GE(words.size(), 0);
                }
                if (shape->kind() != KQBaseShape::Kind::Words) {
                    auto &path = static_cast<KQCommentPath &>(*shape);
                    EXPECT_GE(path.lineWidth(), 0);
                    EXPECT_LE(path.lineWidth(), KQBaseShape::kLargestSize);
                    // Checks the width after scaling. Unbounded, 1e308 at scale 1e300 would be
                    // infinite in double, so the scaled width must stay finite and within
                    // kLargestSize.
                    const double width = path.scalePenSize();
                    EXPECT_TRUE(std::isfinite(width) && width >= 0 && width <= KQBaseShape::kLargestSize) << width;
                }
            }
            // Drawing comes after the checks, so only drawing bounded shapes is tested against Qt
            // warnings.
            drawAll(shapes);
        }
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(BrokenShapeInput, EveryTruncationOfACommandIsTakenOrDropped)
{
    const QString note = R"j({"drawMode":"05","points":"10,10,1|90,40,2|","size":28,"text":"你好 note","color":"(1,2,3)"})j";
    const QString stroke = R"j({"drawMode":"01","points":"10,10,1|90,40,2|30,70,3|","lineWidth":5,"color":"(9,9,9)"})j";
    // The list form holds both commands as JSON strings inside an array, so its prefixes also cut
    // through escaped quotes.
    const QString drawData = QString::fromUtf8(QJsonDocument(QJsonArray{note, stroke}).toJson(QJsonDocument::Compact));
    for (const QString &whole : {note, stroke, drawData}) {
        int taken = 0;
        // Feeds every prefix, from empty to whole. Each must either make shapes that draw or make
        // none, with no crash or sanitizer stop.
        for (qsizetype length = 0; length <= whole.size(); ++length)
            taken += takeShapeText(whole.left(length), 0.5);
        EXPECT_GE(taken, 1) << "the whole text makes shapes";
    }
}

// The work of drawing a shape worked out apart from DrawingBudget, in long
// double: the outline's length from point to point (a box's perimeter), at
// scale 1.
DrawingBudget::Work trueWork(const KQBaseShape &shape)
{
    const QList<KQPoint> &p = shape.transedPoints();
    // Subtracts in long double because a 64-bit difference can overflow. For example,
    // 9223372036854775807 minus -9223372036854775808 is 2^64 - 1, which fits no qint64 but is
    // about 1.8e19 in long double.
    const auto span = [](qint64 from, qint64 to) { return std::abs((long double)to - (long double)from); };
    long double length = 0;
    // A path's length is the sum of its segments. A rectangle or note uses the perimeter of the
    // box between its first and last points, so (0,0) to (10,5) gives 2 * (10 + 5) = 30.
    if (shape.kind() == KQBaseShape::Kind::Path) {
        for (qsizetype i = 1; i < p.size(); ++i)
            length += std::hypot(span(p[i - 1].x(), p[i].x()), span(p[i - 1].y(), p[i].y()));
    } else if (p.size() > 1) {
        length = 2 * (span(p.first().x(), p.last().x()) + span(p.first().y(), p.last().y()));
    }
    DrawingBudget::Work work;
    work.points = p.size();
    work.strokedLength = double(length);
    // Only notes count characters. Other kinds leave the field at its default.
    if (shape.kind() == KQBaseShape::Kind::Words)
        work.characters = static_cast<const KQCommentWords &>(shape).text().size();
    return work;
}

// Coordinates at the ends of 64 bits, and reals far beyond them, through a
// room state and through single shape commands: what is kept is within one
// command's bounds at the length it truly draws, and it draws. (Under the
// undefined-behaviour sanitizer, a difference of two such coordinates taken
// in 64 bits stops the test.)
TEST(BrokenShapeInput, ExtremeCoordinatesAreCountedAtTheLengthTheyDraw)
{
    const QString max = QStringLiteral("9223372036854775807");
    // Even indexes sit at (max, max) and odd ones at (low, low), so every segment spans the whole
    // range. With low = -max, each segment is about 1.84e19 * sqrt(2), roughly 2.6e19 long.
    const auto alternating = [&](const QString &low, int count) {
        QString points;
        for (int i = 0; i < count; ++i)
            points += i % 2 ? QStringLiteral("%1,%1,%2|").arg(low).arg(i) : QStringLiteral("%1,%1,%2|").arg(max).arg(i);
        return points;
    };
    // Sets lineWidth and size to the same value and always adds a text, so one builder serves
    // strokes, boxes and notes alike.
    const auto shape = [](const char *mode, const QString &points, const QJsonValue &width = 3) {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"drawMode", mode}, {"lineWidth", width}, {"size", width},
                                                           {"text", "note"}, {"points", points}})
                                     .toJson(QJsonDocument::Compact));
    };
    struct Case {
        const char *what;
        QStringList elements;
    };
    // The stroke cases repeat one element 30 times, so the total far exceeds what a single stroke
    // costs.
    const QList<Case> cases = {
        {"strokes of 10,000 points alternating between the largest coordinates",
         QStringList(30, shape("01", alternating(QStringLiteral("-") + max, 10000)))},
        {"strokes reaching the smallest coordinate",
         QStringList(30, shape("07", alternating(QStringLiteral("-9223372036854775808"), 10000)))},
        {"boxes and notes across the largest coordinates",
         {shape("03", "-" + max + ",-" + max + ",0|" + max + "," + max + ",1|"),
          shape("04", max + ",0,0|-" + max + ",0,1|"), shape("05", "-" + max + ",5,0|" + max + ",5,1|")}},
        {"reals far beyond 64 bits and not-a-number",
         {shape("01", "1e308,-1e308,0|NaN,inf,1|-1e308,1e308,2|", 1e308), shape("02", "1e999,1e999,0|0,0,1|", "NaN"),
          shape("05", "-1e308,NaN,0|1e308,1e308,1|", -1e308)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<KQCommentModelFilter::ShapeList> kept;
        // Reads the whole set as one room state at scale 1. A list that reads as nothing counts as
        // an empty list of kept shapes.
        kept.append(KQCommentModelFilter::blanKBoardWithShapsJsonData(
                        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(c.elements)).toJson()), 1)
                        .value_or(KQCommentModelFilter::ShapeList()));
        for (const QString &element : c.elements) {
            // Each element alone must parse. A fresh DrawingBudget then either takes it or it is
            // dropped, and dropping is allowed.
            const auto one = KQCommentModelFilter::drawActionWithShapeInfo(element, 1);
            ASSERT_TRUE(one);
            kept.append(DrawingBudget().take(*one) ? KQCommentModelFilter::ShapeList{one} : KQCommentModelFilter::ShapeList());
        }
        // Measures every kept set, room state or single command, with trueWork instead of
        // DrawingBudget's own count. This way a miscount inside DrawingBudget cannot hide work.
        for (const KQCommentModelFilter::ShapeList &shapes : kept) {
            DrawingBudget::Work total;
            for (const auto &s : shapes)
                total += trueWork(*s);
            // Drawing more than that would take minutes.
            ASSERT_TRUE(DrawingBudget::isWithinBudget(total))
                << shapes.size() << " shapes, " << total.points << " points, length " << total.strokedLength;
            KQBlankCommentView::renderShapes(QRect(0, 0, 160, 120), 1, shapes);
        }
    }
}

} // namespace
