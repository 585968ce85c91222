/*
 * Tests KQCommentModelFilter, the reader that turns whiteboard command text into shapes. It covers
 * the JSON readers, which return an object or array only when the text is exactly that type. It
 * also covers the list of draw codes, the shape kind chosen from the string drawMode alone, the
 * parsing of "x,y,n|" point texts, and room-state lists. Those lists keep their order, skip
 * elements that make no shape, and read wrong-typed fields as missing. The last test checks that
 * an oversized board keeps its newest shapes and that all of them fit one DrawingBudget.
 */
#include "whiteboard/DrawingBudget.h"
#include "whiteboard/KQCommentModelFilter.h"
#include "whiteboard/KQCommentPath.h"
#include "whiteboard/KQCommentWords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

QString shapeText(const char *mode, const char *points = "1,2,3|")
{
    // Builds the compact JSON of one shape with a fixed colour, by default a single point.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"drawMode", mode}, {"points", points}, {"color", "(1,1,1)"}})
                                 .toJson(QJsonDocument::Compact));
}

QString drawData(const QJsonArray &elements)
{
    // Elements are usually shape texts, so the resulting array holds strings, as a room state
    // does.
    return QString::fromUtf8(QJsonDocument(elements).toJson(QJsonDocument::Compact));
}

// The draw modes of the shapes in order, "-" for none at all.
std::string modesOf(const std::optional<KQCommentModelFilter::ShapeList> &shapes)
{
    // No list gives "-", while an empty list gives "", so the cases can tell "not a list" from "a
    // list with no shapes".
    if (!shapes)
        return "-";
    std::string modes;
    for (const auto &shape : *shapes)
        modes += shape->drawMode().toStdString() + " ";
    return modes;
}

TEST(KQCommentModelFilter, JsonTextsGiveObjectsOrListsOnlyOfTheirType)
{
    EXPECT_EQ(KQCommentModelFilter::dictionaryWithJsonString(R"j({"a":[1,{"b":2}]})j")->value("a").toArray().size(), 2);
    EXPECT_EQ(KQCommentModelFilter::arrayWithJsonString(R"j([1,"x"])j")->size(), 2);
    // Each text fails both readers. These are incomplete JSON, bare scalars, null, text after a
    // complete value, and two arrays in a row.
    for (const char *text : {"", "{", "[1,", "12", "\"text\"", "null", "{\"a\":1} trailing", "[1][2]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(KQCommentModelFilter::dictionaryWithJsonString(text).has_value());
        EXPECT_FALSE(KQCommentModelFilter::arrayWithJsonString(text).has_value());
    }
    // Each reader accepts only its own JSON type, even when the text is valid.
    EXPECT_FALSE(KQCommentModelFilter::dictionaryWithJsonString("[]").has_value());
    EXPECT_FALSE(KQCommentModelFilter::arrayWithJsonString("{}").has_value());
}

TEST(KQCommentModelFilter, ShapeCommandsAreTheSixDrawCodes)
{
    // EXPECT_EQ on QStringList compares order too, so "02" must come last.
    EXPECT_EQ(KQCommentModelFilter::shapesActions(), QStringList({"01", "03", "04", "05", "07", "02"}));
    for (const char *code : {"01", "02", "03", "04", "05", "07"})
        EXPECT_TRUE(KQCommentModelFilter::isDrawShapeActionWithMethodType(code)) << code;
    // Codes must match as strings: "1" without its leading zero fails, and so do unlisted codes.
    for (const char *code : {"06", "08", "1", "", "14"})
        EXPECT_FALSE(KQCommentModelFilter::isDrawShapeActionWithMethodType(code)) << code;
}

TEST(KQCommentModelFilter, ClassComesFromTheDrawModeAlone)
{
    struct Case {
        const char *json;
        std::optional<KQBaseShape::Kind> kind;
    };
    using K = KQBaseShape::Kind;
    // Only a string drawMode counts. A number, an array, a missing key, an array text and an
    // unterminated object all give no shape. A "methodtype" inside the shape object does not
    // change the kind.
    const Case cases[] = {
        {R"j({"drawMode":"01"})j", K::Path},
        {R"j({"drawMode":"02"})j", K::Path},
        {R"j({"drawMode":"07"})j", K::Path},
        {R"j({"drawMode":"03"})j", K::Rect},
        {R"j({"drawMode":"04","methodtype":"01"})j", K::Rect},
        {R"j({"drawMode":"05"})j", K::Words},
        {R"j({"drawMode":"06"})j", std::nullopt},
        {R"j({"drawMode":1})j", std::nullopt},
        {R"j({"drawMode":["01"]})j", std::nullopt},
        {R"j({"color":"(1,2,3)"})j", std::nullopt},
        {R"j(["01"])j", std::nullopt},
        {R"j({"drawMode":"01")j", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        auto shape = KQCommentModelFilter::drawActionWithShapeInfo(QString::fromUtf8(c.json), 0.25);
        ASSERT_EQ(shape != nullptr, c.kind.has_value());
        if (shape) {
            EXPECT_EQ(shape->kind(), *c.kind);
            // The scale passes through unchanged as bbScaleFactor.
            EXPECT_EQ(shape->bbScaleFactor(), 0.25);
        }
    }
}

TEST(KQCommentModelFilter, ShapeCommandWithPenCodeAndEllipseModeGivesARectangleShape)
{
    // The live command: methodtype "01" whatever the mark, the mark in "drawMode".
    const QString command = R"j({"methodtype":"01","scaling":"","methodparam":"{\"drawMode\":\"04\",\"points\":\"0,0,1|10,10,2|\",\"lineWidth\":3,\"color\":\"(1,2,3)\"}"})j";
    // The command is read twice: first the envelope, then its "methodparam", which is itself a
    // JSON text held in a string.
    const auto envelope = KQCommentModelFilter::dictionaryWithJsonString(command);
    ASSERT_TRUE(envelope.has_value());
    ASSERT_TRUE(KQCommentModelFilter::isDrawShapeActionWithMethodType(envelope->value("methodtype").toString()));
    auto shape = KQCommentModelFilter::drawActionWithShapeInfo(envelope->value("methodparam").toString(), 1.0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->kind(), KQBaseShape::Kind::Rect);
    // At scale 1, points (0,0) and (10,10) give the box QRectF(0, 0, 10, 10).
    EXPECT_EQ(static_cast<KQCommentRect *>(shape.get())->scaleRect(), QRectF(0, 0, 10, 10));
}

TEST(KQCommentModelFilter, PointsTexts)
{
    struct Case {
        const char *text;
        std::vector<std::pair<qint64, qint64>> points;
    };
    // Worked cases: "12.7,-3.9" gives (12, -3), truncating toward zero. A group needs at least two
    // comma-separated fields, so "10|" is skipped, while ",|" gives (0,0) because empty or
    // non-numeric fields read as 0. Fields after the second are ignored. Values beyond 64 bits
    // saturate at the qint64 limits.
    const Case cases[] = {
        {"", {}},
        {"|||", {}},
        {"10,20,5|", {{10, 20}}},
        {"10,20,5|30,40,6|", {{10, 20}, {30, 40}}},
        {"10,20", {{10, 20}}},
        {"10,20,5,7,9|", {{10, 20}}},
        {"12.7,-3.9,1|", {{12, -3}}},
        {" 7, 8 ,1|", {{7, 8}}},
        {"abc,def,1|", {{0, 0}}},
        {"10|20,30,1|", {{20, 30}}},
        {",|,5|", {{0, 0}, {0, 5}}},
        {"99999999999999999999,-99999999999999999999,1|",
         {{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QList<KQPoint> points = KQCommentModelFilter::pointStringToPointDicArray(QString::fromUtf8(c.text));
        ASSERT_EQ(size_t(points.size()), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(points[qsizetype(i)].x(), c.points[i].first);
            EXPECT_EQ(points[qsizetype(i)].y(), c.points[i].second);
        }
    }
}

TEST(KQCommentModelFilter, DrawDataKeepsTheOrderAndSkipsWhatMakesNoShape)
{
    struct Case {
        const char *what;
        QString text;
        std::string modes;
    };
    // A single object is not a room state and gives no list. Inside a list, elements that are
    // objects, numbers, null, or strings that are not a JSON object are skipped, and the rest keep
    // their order. A list where nothing makes a shape gives an empty list, not none.
    const Case cases[] = {
        {"empty text", "", "-"},
        {"empty list", "[]", "-"},
        {"not JSON", "[\"", "-"},
        {"an object", R"j({"drawMode":"01"})j", "-"},
        {"three, the second not a shape",
         drawData({shapeText("01"), shapeText("06"), shapeText("05")}), "01 05 "},
        {"elements that are not texts",
         drawData({QJsonObject{{"drawMode", "01"}}, 5, QJsonValue(), shapeText("03")}), "03 "},
        {"elements that are not JSON objects", drawData({"[]", "", "{", shapeText("07")}), "07 "},
        {"nothing makes a shape", drawData({shapeText("06")}), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(modesOf(KQCommentModelFilter::blanKBoardWithShapsJsonData(c.text, 0.5)), c.modes);
    }
    // At scale 0.5 the point (4,6) scales to (2,3).
    const auto shapes = KQCommentModelFilter::blanKBoardWithShapsJsonData(drawData({shapeText("02", "4,6,0|")}), 0.5);
    ASSERT_TRUE(shapes && shapes->size() == 1);
    EXPECT_EQ(shapes->first()->bbScaleFactor(), 0.5);
    EXPECT_EQ(shapes->first()->scaledPointAtIndex(0), QPointF(2, 3));
}

TEST(KQCommentModelFilter, WrongTypesInsideAShapeCountAsMissing)
{
    // Every field has the wrong JSON type. The shape is still made, with empty points, an empty
    // colour text drawn as black, width 0, empty text and size 0.
    const QString text = R"j({"drawMode":"05","points":12,"color":{"r":1},"lineWidth":[3],"text":["x"],"size":"abc"})j";
    auto shape = KQCommentModelFilter::drawActionWithShapeInfo(text, 1.0);
    ASSERT_NE(shape, nullptr);
    auto *words = static_cast<KQCommentWords *>(shape.get());
    EXPECT_TRUE(words->transedPoints().isEmpty());
    EXPECT_EQ(words->color(), "");
    EXPECT_EQ(words->rgb_color(), QColor(Qt::black));
    EXPECT_EQ(words->lineWidth(), 0);
    EXPECT_EQ(words->text(), "");
    EXPECT_EQ(words->size(), 0);
}


// A full board, or one command of heavy drawing, keeps its newest shapes: as
// many as one command may draw, in order, the last element always among them.
TEST(KQCommentModelFilter, ARoomStateKeepsItsNewestShapesWithinOneCommandsBounds)
{
    // A fixed seed, so the scattered points are the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, 999), y(0, 699);
    const auto scattered = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("%1,%2,0|").arg(x(random)).arg(y(random));
        return text;
    };
    // Each element tells its place by its colour (or a note's size).
    const auto stroke = [](int place, const QString &points) {
        // The place is split over red and green, so 3099 gives (12, 27, 0), since 12 * 256 + 27 =
        // 3099.
        const QJsonObject shape{{"drawMode", "01"},
                                {"lineWidth", 2},
                                {"color", QStringLiteral("(%1,%2,0)").arg(place / 256).arg(place % 256)},
                                {"points", points}};
        return QString::fromUtf8(QJsonDocument(shape).toJson(QJsonDocument::Compact));
    };
    const auto note = [](int place) {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"drawMode", "05"},
                                                           {"size", place},
                                                           {"text", QString(u'a') + QString(1999, QChar(0x0301))},
                                                           {"points", "10,10,0|300,200,0|"}})
                                     .toJson(QJsonDocument::Compact));
    };
    struct Case {
        const char *what;
        int elements;
        std::function<QString(int)> element;
        qsizetype kept; // exactly, or 0: however many fit, fewer than all
    };
    // Only the short strokes expect an exact count, the board's cap. For the heavy cases the
    // budget decides, so the test only requires that fewer than all are kept.
    const Case cases[] = {
        {"more short strokes than a board keeps", 3100, [&](int i) { return stroke(i, "1,1,0|3,3,0|"); },
         KQCommentModelFilter::kMaxRoomStateShapes},
        {"scattered strokes of 150 points", 3000, [&](int i) { return stroke(i, scattered(150)); }, 0},
        {"notes of combining marks", 1500, note, 0},
        {"scattered strokes of 10,000 points", 100, [&](int i) { return stroke(i, scattered(10000)); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonArray elements;
        for (int i = 0; i < c.elements; ++i)
            elements.append(c.element(i));
        const auto shapes = KQCommentModelFilter::blanKBoardWithShapsJsonData(drawData(elements), 1);
        ASSERT_TRUE(shapes && !shapes->isEmpty());
        if (c.kept)
            EXPECT_EQ(shapes->size(), c.kept);
        else
            EXPECT_LT(shapes->size(), c.elements);
        DrawingBudget budget;
        for (qsizetype i = 0; i < shapes->size(); ++i) {
            KQBaseShape &shape = *shapes->at(i);
            // Recovers each kept shape's place, from a note's size or a stroke's colour.
            const qint64 place = shape.kind() == KQBaseShape::Kind::Words
                                     ? static_cast<const KQCommentWords &>(shape).size()
                                     : shape.rgb_color().red() * 256 + shape.rgb_color().green();
            // The kept shapes must be the last ones, in order. If 3000 of 3100 were kept, index 0
            // would be place 100 and the last index would be place 3099.
            ASSERT_EQ(place, c.elements - shapes->size() + i);
            // One budget across all kept shapes: each take must succeed, so the whole kept list
            // fits one command's bounds.
            EXPECT_TRUE(budget.take(shape)) << i;
        }
    }
}

} // namespace
