// Broken shape JSON goes through parsing, building and drawing with a clear
// outcome: no shape, or a shape that draws. Run under the address and
// undefined-behaviour sanitizers too (see the README).
#include "whiteboard/KQCommentModelFilter.h"
#include "whiteboard/KQCommentWords.h"
#include "whiteboard/ShapeDrawing.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

void drawAll(const QList<std::shared_ptr<KQBaseShape>> &shapes)
{
    QImage layer(160, 120, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto &shape : shapes)
        ShapeDrawing::drawShape(painter, *shape);
}

int takeShapeText(const QString &text, double scale)
{
    QList<std::shared_ptr<KQBaseShape>> shapes;
    if (auto shape = KQCommentModelFilter::drawActionWithShapeInfo(text, scale))
        shapes.append(shape);
    if (auto list = KQCommentModelFilter::blanKBoardWithShapsJsonData(text, scale))
        shapes += *list;
    drawAll(shapes);
    return int(shapes.size());
}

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

TEST(BrokenShapeInput, HugeNumbersAndWrongTypesGiveShapesThatDraw)
{
    for (const char *text : kBrokenShapes) {
        SCOPED_TRACE(text);
        for (double scale : {0.53, 0.0, -1.0, 1e300})
            takeShapeText(QString::fromUtf8(text), scale);
    }
    SUCCEED();
}

TEST(BrokenShapeInput, EveryTruncationOfACommandIsTakenOrDropped)
{
    const QString note = R"j({"drawMode":"05","points":"10,10,1|90,40,2|","size":28,"text":"你好 note","color":"(1,2,3)"})j";
    const QString stroke = R"j({"drawMode":"01","points":"10,10,1|90,40,2|30,70,3|","lineWidth":5,"color":"(9,9,9)"})j";
    const QString drawData = QString::fromUtf8(QJsonDocument(QJsonArray{note, stroke}).toJson(QJsonDocument::Compact));
    for (const QString &whole : {note, stroke, drawData}) {
        int taken = 0;
        for (qsizetype length = 0; length <= whole.size(); ++length)
            taken += takeShapeText(whole.left(length), 0.5);
        EXPECT_GE(taken, 1) << "the whole text makes shapes";
    }
}

} // namespace
