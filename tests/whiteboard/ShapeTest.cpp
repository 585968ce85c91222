/*
 * Tests for whiteboard shapes and the LineControl path helpers: how shapes parse colour and point
 * texts, build stroked QPainterPaths from received JSON, convert values to board units and write
 * their stored JSON. Received shapes are made through KQCommentModelFilter::drawActionshapeInfoDic
 * from a QJsonObject and a scale, and their paths are then read back through shapeBezierPath. Most
 * tests are tables of cases, each run under SCOPED_TRACE so that a failing row names its input.
 */
#include "whiteboard/KQCommentModelFilter.h"
#include "whiteboard/KQCommentWords.h"
#include "whiteboard/LineControl.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Invalid JSON or a document that is not an object gives an empty QJsonObject, so a bad stored
// form shows up as missing keys rather than a crash.
QJsonObject objectOf(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Plain copy of one path element so whole paths can be compared field by field; cubic control
// points appear as CurveToDataElement entries after their CurveToElement.
struct Element {
    QPainterPath::ElementType type;
    double x;
    double y;
};

std::vector<Element> elementsOf(const QPainterPath &path)
{
    std::vector<Element> elements;
    for (int i = 0; i < path.elementCount(); ++i)
        elements.push_back({path.elementAt(i).type, path.elementAt(i).x, path.elementAt(i).y});
    return elements;
}

// Builds a shape as if received over the wire in freehand mode "01" with width 4; the
// static_pointer_cast relies on that mode producing a KQCommentPath.
std::shared_ptr<KQCommentPath> receivedStroke(const QString &points, double scale = 1.0)
{
    auto shape = KQCommentModelFilter::drawActionshapeInfoDic(
        QJsonObject{{"drawMode", "01"}, {"color", "(0,0,0)"}, {"lineWidth", 4}, {"points", points}}, scale);
    return std::static_pointer_cast<KQCommentPath>(shape);
}

TEST(KQBaseShape, ColourTexts)
{
    struct Case {
        const char *text;
        QColor expected;
    };
    // The first three comma-separated numbers inside a "(" that comes before a ")" are read, and
    // text around the parentheses is ignored. Components are clamped to 0..255 and trailing
    // non-digits are dropped: 300 becomes 255, -4 becomes 0, "12abc" becomes 12. Any other count
    // of values, or a missing or reversed pair of parentheses, falls back to black.
    const Case cases[] = {
        {"(255,0,0)", QColor(255, 0, 0)},
        {"(51,117,150)", QColor(51, 117, 150)},
        {"( 12, 34, 56)", QColor(12, 34, 56)},
        {"rgb(1,2,3) and more", QColor(1, 2, 3)},
        {"(300,-4,12abc)", QColor(255, 0, 12)},
        {"(0,0)", Qt::black},
        {"()", Qt::black},
        {"(1,2,3,4)", Qt::black},
        {"1,2,3", Qt::black},
        {"(1,2,3", Qt::black},
        {")1,2,3(", Qt::black},
        {"", Qt::black},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Only rgb() is compared, so alpha takes no part in these cases.
        EXPECT_EQ(KQBaseShape::colorFromText(QString::fromUtf8(c.text)).rgb(), c.expected.rgb());
    }
}

TEST(KQBaseShape, PointsTextsRoundAsPrintfAndGrowOneBuffer)
{
    struct Case {
        double x;
        double y;
        qint64 time;
        const char *expected;
    };
    // Coordinates are rounded half-to-even with the sign kept, and the time is written as an
    // integer, so 9007199254740993, which a double cannot hold, comes out exact.
    const Case cases[] = {
        {120, 45, 8031, "120,45,8031|"},
        {120.4, 44.6, 0, "120,45,0|"},
        {0.5, 1.5, 1, "0,2,1|"},  // ties go to the even number
        {2.5, -2.5, 2, "2,-2,2|"},
        {-0.4, -0.0, 3, "-0,-0,3|"}, // the sign of a rounded zero is kept
        {1e6, 3, 9007199254740993, "1000000,3,9007199254740993|"},
    };
    // The texts are appended to one shared buffer as well, which checks that appending never
    // clears what is already there.
    QByteArray all;
    QByteArray expectedAll;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        QByteArray text;
        KQBaseShape::appendPointText(text, c.x, c.y, c.time);
        EXPECT_EQ(text, QByteArray(c.expected));
        KQBaseShape::appendPointText(all, c.x, c.y, c.time);
        expectedAll += c.expected;
    }
    EXPECT_EQ(all, expectedAll);

    // -1e308 prints as 310 characters and 1e308 as 309, so the total is 310 + 1 + 309 + 3 = 623,
    // which is written below as 2 * 310 + 3.
    QByteArray huge;
    KQBaseShape::appendPointText(huge, -1e308, 1e308, 0);
    EXPECT_EQ(huge.size(), 2 * 310 + 3);
    EXPECT_TRUE(huge.endsWith(",0|"));
}

TEST(KQCommentPath, StrokeElementsForOneTwoThreeAndMorePoints)
{
    using T = QPainterPath::ElementType;
    const T move = T::MoveToElement, line = T::LineToElement, curve = T::CurveToElement, data = T::CurveToDataElement;
    struct Case {
        const char *points;
        std::vector<Element> expected;
    };
    // An empty text gives an empty path and a single point gives only a moveTo. With four points,
    // each interior point adds one quadratic: the second runs from mid(p1,p2) = (60,30) through p2
    // = (60,60) to mid(p2,p3) = (30,60), with controls (60,50) and (50,60).
    const Case cases[] = {
        {"", {}},
        {"10,20,0|", {{move, 10, 20}}},
        // The whole segment, through its midpoint.
        {"0,0,0|100,40,5|", {{move, 0, 0}, {line, 50, 20}, {line, 100, 40}}},
        // Segment to mid(p0,p1), the quadratic through p1 to mid(p1,p2) as a
        // cubic with controls (c + 2 p1) / 3 and (2 p1 + m) / 3, segment to p2.
        {"0,0,0|60,0,1|60,60,2|",
         {{move, 0, 0}, {line, 30, 0}, {curve, 50, 0}, {data, 60, 10}, {data, 60, 30}, {line, 60, 60}}},
        {"0,0,0|60,0,1|60,60,2|0,60,3|",
         {{move, 0, 0}, {line, 30, 0}, {curve, 50, 0}, {data, 60, 10}, {data, 60, 30},
          {curve, 60, 50}, {data, 50, 60}, {data, 30, 60}, {line, 0, 60}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.points);
        auto stroke = receivedStroke(QString::fromUtf8(c.points));
        const LineControl::StrokedPath &path = stroke->shapeBezierPath();
        const std::vector<Element> actual = elementsOf(path.path);
        // ASSERT, not EXPECT, so a wrong element count stops this case before the loop indexes
        // past either vector.
        ASSERT_EQ(actual.size(), c.expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(actual[i].type, c.expected[i].type);
            EXPECT_NEAR(actual[i].x, c.expected[i].x, 1e-9);
            EXPECT_NEAR(actual[i].y, c.expected[i].y, 1e-9);
        }
        EXPECT_EQ(path.capStyle, Qt::RoundCap);
        EXPECT_EQ(path.joinStyle, Qt::RoundJoin);
        EXPECT_TRUE(stroke->transedPoints().isEmpty()) << "points are freed once the path exists";
    }
}

// At scale 0.5 the points and the pen are halved once when the shape is received: x goes from
// 100..300 to 50..150, y from 40 to 20, and width 4 becomes 2. A later setBbScaleFactor changes
// neither the path nor the pen size.
TEST(KQCommentPath, GeometryIsScaledOnceAndKeptAcrossScaleChanges)
{
    auto stroke = receivedStroke("100,40,0|300,40,1|", 0.5);
    EXPECT_DOUBLE_EQ(stroke->scalePenSize(), 2.0);
    const QRectF bounds = stroke->shapeBezierPath().path.boundingRect();
    EXPECT_EQ(bounds, QRectF(50, 20, 100, 0));
    EXPECT_DOUBLE_EQ(stroke->shapeBezierPath().lineWidth, 2.0);

    stroke->setBbScaleFactor(2.0);
    EXPECT_EQ(stroke->shapeBezierPath().path.boundingRect(), bounds);
    EXPECT_DOUBLE_EQ(stroke->scalePenSize(), 2.0);
}

// Any index outside the points, down to the smallest qsizetype, gives the origin. With scale 2,
// the last point (30,40) reads back as (60,80).
TEST(KQBaseShape, ScaledPointOutsideThePointsIsTheOrigin)
{
    auto empty = receivedStroke("");
    for (qsizetype index : {qsizetype(-1), qsizetype(0), qsizetype(1), std::numeric_limits<qsizetype>::min()})
        EXPECT_EQ(empty->scaledPointAtIndex(index), QPointF()) << index;

    auto two = receivedStroke("10,20,0|30,40,0|", 2.0);
    EXPECT_EQ(two->scaledPointAtIndex(two->transedPoints().size() - 1), QPointF(60, 80));
    EXPECT_EQ(two->scaledPointAtIndex(-1), QPointF());
    EXPECT_EQ(two->scaledPointAtIndex(2), QPointF());
}

TEST(KQCommentRect, BoxFromFirstToLastPointWithMitredCorners)
{
    struct Case {
        const char *mode;
        const char *points;
        QRectF box;
        QRectF pathBounds;
    };
    // The box runs from the first point to the last, and middle points are ignored: at scale 0.5,
    // (10,10) and (90,30) give (5,5) with size 40 by 10. When the points are reversed, scaleRect
    // keeps a negative width and height, but the path bounds are normalised. Modes "03" and "04"
    // both give a Rect, and width 6 at scale 0.5 strokes at 3.
    const Case cases[] = {
        {"03", "10,10,0|50,50,1|90,30,2|", QRectF(5, 5, 40, 10), QRectF(5, 5, 40, 10)},
        {"03", "90,30,0|10,10,1|", QRectF(45, 15, -40, -10), QRectF(5, 5, 40, 10)},
        {"04", "10,10,0|90,30,1|", QRectF(5, 5, 40, 10), QRectF(5, 5, 40, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.points);
        auto shape = KQCommentModelFilter::drawActionshapeInfoDic(
            QJsonObject{{"drawMode", c.mode}, {"lineWidth", 6}, {"points", c.points}}, 0.5);
        ASSERT_EQ(shape->kind(), KQBaseShape::Kind::Rect);
        auto *rect = static_cast<KQCommentRect *>(shape.get());
        EXPECT_EQ(rect->scaleRect(), c.box);
        const LineControl::StrokedPath &path = rect->shapeBezierPath();
        EXPECT_EQ(path.path.boundingRect(), c.pathBounds);
        EXPECT_EQ(path.joinStyle, Qt::MiterJoin);
        EXPECT_DOUBLE_EQ(path.lineWidth, 3.0);
        EXPECT_TRUE(rect->transedPoints().isEmpty());
    }
}

// isSelfDrawShape and bbScaleFactor in the JSON are ignored; the factor is taken from the scale
// argument. A lineWidth given as the string "7" is read as 7, and size 40.9 is truncated to 40.
TEST(KQBaseShape, ReceivedShapeTakesOnlyTheMarksKeys)
{
    const QJsonObject info = objectOf(
        R"j({"drawMode":"05","color":"(1,2,3)","lineWidth":"7","text":"<b>你好</b>","size":40.9,)j"
        R"j("points":"1,2,3|4,5,6|","isSelfDrawShape":true,"roomShapeInfoJson":"{\"x\":1}","bbScaleFactor":9})j");
    auto shape = KQCommentModelFilter::drawActionshapeInfoDic(info, 0.5);
    ASSERT_EQ(shape->kind(), KQBaseShape::Kind::Words);
    auto *words = static_cast<KQCommentWords *>(shape.get());
    EXPECT_FALSE(words->isSelfDrawShape());
    EXPECT_EQ(words->color(), "(1,2,3)");
    EXPECT_EQ(words->lineWidth(), 7);
    EXPECT_EQ(words->text(), "<b>你好</b>");
    EXPECT_EQ(words->size(), 40);
    EXPECT_EQ(words->bbScaleFactor(), 0.5);
    EXPECT_EQ(words->points(), "") << "a received shape keeps no points text";
    ASSERT_EQ(words->transedPoints().size(), 2);
    // The stored form is rebuilt from the shape, so it carries text and size rather than the
    // incoming roomShapeInfoJson value.
    const QJsonObject stored = objectOf(words->roomShapeInfoJson());
    EXPECT_EQ(stored.value("text").toString(), "<b>你好</b>");
    EXPECT_EQ(stored.value("size").toInteger(), 40);
}

TEST(KQBaseShape, StoredFormIsBuiltOnceWithTheLiveCommandsBoardUnits)
{
    auto words = KQBaseShape::selfDrawShape<KQCommentWords>();
    EXPECT_TRUE(words->isSelfDrawShape());
    words->setDrawMode("05");
    words->setColor("(10,20,30)");
    words->setLineWidth(3);
    words->setSize(35);
    words->setText("note");
    words->setPoints("100,40,8031|180,80,8031|");

    const QJsonObject live = words->liveShapeInfo(0.4);
    EXPECT_EQ(live.value("lineWidth").toInteger(), 7) << "3 / 0.4 = 7.5, truncated";
    EXPECT_EQ(live.value("size").toInteger(), 87);
    EXPECT_EQ(live.value("points").toString(), "100,40,8031|180,80,8031|");
    EXPECT_EQ(live.value("text").toString(), "note");

    const QString stored = words->roomShapeInfoJson();
    // Building the stored form empties the points text; the points live on only inside the stored
    // JSON.
    EXPECT_EQ(words->points(), "");
    const QJsonObject storedObject = objectOf(stored);
    EXPECT_EQ(storedObject.value("points").toString(), "100,40,8031|180,80,8031|");
    EXPECT_EQ(storedObject.value("lineWidth").toInteger(), 7);
    EXPECT_EQ(storedObject.value("size").toInteger(), 87);
    EXPECT_EQ(storedObject.value("color").toString(), "(10,20,30)");
    EXPECT_EQ(storedObject.value("drawMode").toString(), "05");
    EXPECT_EQ(storedObject.keys().size(), 6);

    // The stored form is built once and cached, so later setters do not change it.
    words->setPoints("changed");
    EXPECT_EQ(words->roomShapeInfoJson(), stored);
}

TEST(KQBaseShape, BoardUnitsStayFiniteWhateverTheScale)
{
    struct Case {
        double value;
        double scale;
        qint64 expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The value is divided by the scale and truncated toward zero: -3 / 0.4 = -7.5 gives -7. A
    // scale that is zero, negative, NaN or infinite leaves the value as it is. A quotient too
    // large for qint64 saturates at its maximum, and a NaN value gives 0.
    const Case cases[] = {
        {3, 0.5, 6},
        {3, 0.4, 7},
        {-3, 0.4, -7},
        {3, 0, 3},
        {3, -1, 3},
        {3, std::nan(""), 3},
        {3, inf, 3},
        {1e300, 1e-10, std::numeric_limits<qint64>::max()},
        {std::nan(""), 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.scale);
        EXPECT_EQ(KQBaseShape::boardUnits(c.value, c.scale), c.expected);
    }

    // A shape never sent keeps its own width in the stored form.
    auto own = KQBaseShape::selfDrawShape<KQCommentPath>();
    own->setLineWidth(5);
    EXPECT_EQ(objectOf(own->roomShapeInfoJson()).value("lineWidth").toInteger(), 5);
}

TEST(LineControl, RectangleIsRebuiltFromItsStartCornerToTheTarget)
{
    // The rectangle's start corner is the path's first point, set by the moveTo below.
    LineControl::StrokedPath rect = LineControl::koBezirePath(3);
    rect.path.moveTo(10, 20);
    // Drawing to the start corner itself leaves only the moveTo, which isSinglePoint reports.
    LineControl::drawRectToPoint(rect, QPointF(10, 20));
    EXPECT_TRUE(rect.isSinglePoint());

    // The corners are visited vertically first: (10,60), (50,60), (50,20) and back to (10,20).
    LineControl::drawRectToPoint(rect, QPointF(50, 60));
    const std::vector<Element> elements = elementsOf(rect.path);
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(QPointF(elements[1].x, elements[1].y), QPointF(10, 60));
    EXPECT_EQ(QPointF(elements[2].x, elements[2].y), QPointF(50, 60));
    EXPECT_EQ(QPointF(elements[3].x, elements[3].y), QPointF(50, 20));
    EXPECT_EQ(QPointF(elements[4].x, elements[4].y), QPointF(10, 20));

    // Redrawing replaces the earlier rectangle rather than adding to it, so only the box from
    // (10,20) to (0,0) remains.
    LineControl::drawRectToPoint(rect, QPointF(0, 0));
    EXPECT_EQ(rect.path.boundingRect(), QRectF(0, 0, 10, 20));
    EXPECT_EQ(rect.capStyle, Qt::RoundCap);
    EXPECT_DOUBLE_EQ(rect.lineWidth, 3);
}

TEST(LineControl, DirtyAreaSpansTheNewSegmentBeforeItIsAdded)
{
    LineControl::StrokedPath path = LineControl::koBezirePath(4);
    path.path.moveTo(100, 50);
    // The segment from (100,50) to (90,70) spans (90,50) to (100,70), grown by 3 on each side for
    // width 4, which gives (87,47,16,26). The call also moves the path on to the target.
    EXPECT_EQ(LineControl::dirtyAreaOfLineWithControlToPoint(path, QPointF(90, 70)), QRectF(87, 47, 16, 26));
    EXPECT_EQ(path.path.currentPosition(), QPointF(90, 70));
    // A zero-length move still gives a 6 by 6 box around the current point.
    EXPECT_EQ(LineControl::dirtyAreaOfLineWithControlToPoint(path, QPointF(90, 70)), QRectF(87, 67, 6, 6));

    // A path with no points yields no closed path.
    EXPECT_FALSE(LineControl::quartzPath(LineControl::koBezirePath()).has_value());
    const std::optional<QPainterPath> closed = LineControl::quartzPath(path);
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->currentPosition(), QPointF(100, 50)) << "the open stroke is closed";

    // The oval is fitted to the box whose opposite corners are the two points.
    const LineControl::StrokedPath oval = LineControl::bezierPathWithOvalFromPoint(QPointF(10, 10), QPointF(50, 30));
    EXPECT_EQ(oval.path.boundingRect(), QRectF(10, 10, 40, 20));
}

} // namespace
