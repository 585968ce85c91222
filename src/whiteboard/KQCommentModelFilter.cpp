/*
 * Turns received JSON text into board shapes. Text is first parsed into an object or a list; an
 * empty text, or one of another type, counts as missing. A shape object's "drawMode" string picks
 * one of three shape classes, which is then filled from the object, with its "points" text parsed.
 * A room state's list of shape texts is read from its newest end, stopping at a shape cap or when
 * the drawing budget is spent. The kept shapes are then turned back to their original order.
 */
#include "whiteboard/KQCommentModelFilter.h"

#include "foundation/JsonValue.h"
#include "whiteboard/DrawingBudget.h"
#include "whiteboard/KQCommentWords.h"

#include <QStringView>

#include <algorithm>

namespace {

std::optional<QJsonValue> parsed(const QString &text)
{
    // An empty text gives none at once, without reaching the parser.
    if (text.isEmpty())
        return std::nullopt;
    return JsonValue::parse(text.toUtf8());
}

std::optional<KQBaseShape::Kind> kindOfDrawMode(const QJsonValue &mode)
{
    if (!mode.isString())
        return std::nullopt;
    const QString code = mode.toString();
    // Only these exact strings name a kind; a non-string value or any other code gives none, so
    // the caller makes no shape.
    if (code == QLatin1String("01") || code == QLatin1String("02") || code == QLatin1String("07"))
        return KQBaseShape::Kind::Path;
    if (code == QLatin1String("03") || code == QLatin1String("04"))
        return KQBaseShape::Kind::Rect;
    if (code == QLatin1String("05"))
        return KQBaseShape::Kind::Words;
    return std::nullopt;
}

std::shared_ptr<KQBaseShape> newShape(KQBaseShape::Kind kind)
{
    switch (kind) {
    case KQBaseShape::Kind::Path:
        return std::make_shared<KQCommentPath>();
    case KQBaseShape::Kind::Rect:
        return std::make_shared<KQCommentRect>();
    case KQBaseShape::Kind::Words:
        return std::make_shared<KQCommentWords>();
    }
    // Reached only for a value outside the enum's three cases, since each case returns.
    return nullptr;
}

} // namespace

std::optional<QJsonObject> KQCommentModelFilter::dictionaryWithJsonString(const QString &text)
{
    const std::optional<QJsonValue> value = parsed(text);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

std::optional<QJsonArray> KQCommentModelFilter::arrayWithJsonString(const QString &text)
{
    const std::optional<QJsonValue> value = parsed(text);
    if (!value || !value->isArray())
        return std::nullopt;
    return value->toArray();
}

QStringList KQCommentModelFilter::shapesActions()
{
    // Membership is all that isDrawShapeActionWithMethodType uses, so the order of these codes
    // does not matter to it.
    return {QStringLiteral("01"), QStringLiteral("03"), QStringLiteral("04"),
            QStringLiteral("05"), QStringLiteral("07"), QStringLiteral("02")};
}

bool KQCommentModelFilter::isDrawShapeActionWithMethodType(const QString &methodType)
{
    return shapesActions().contains(methodType);
}

std::shared_ptr<KQBaseShape> KQCommentModelFilter::drawActionshapeInfoDic(const std::optional<QJsonObject> &info,
                                                                          double bbScale)
{
    // A missing object, for example text that was not a JSON object, gives no shape rather than an
    // empty one.
    if (!info)
        return nullptr;
    const std::optional<KQBaseShape::Kind> kind = kindOfDrawMode(info->value(QLatin1String("drawMode")));
    if (!kind)
        return nullptr;
    // The kind comes from kindOfDrawMode, which yields only the three kinds newShape handles, so
    // the shape here is never null.
    std::shared_ptr<KQBaseShape> shape = drawShapeWithShapeInfoDic(*info, *kind);
    shape->setBbScaleFactor(bbScale);
    return shape;
}

std::shared_ptr<KQBaseShape> KQCommentModelFilter::drawActionWithShapeInfo(const QString &text, double bbScale)
{
    return drawActionshapeInfoDic(dictionaryWithJsonString(text), bbScale);
}

std::shared_ptr<KQBaseShape> KQCommentModelFilter::drawShapeWithShapeInfoDic(const QJsonObject &info,
                                                                             KQBaseShape::Kind kind)
{
    std::shared_ptr<KQBaseShape> shape = newShape(kind);
    shape->setReceivedShapeInfo(info);
    const QJsonValue points = info.value(QLatin1String("points"));
    // A missing or non-string "points" leaves the shape with no parsed points.
    if (points.isString())
        shape->setTransedPoints(pointStringToPointDicArray(points.toString()));
    return shape;
}

QList<KQPoint> KQCommentModelFilter::pointStringToPointDicArray(const QString &text)
{
    QList<KQPoint> points;
    for (const QStringView part : QStringView(text).tokenize(u'|', Qt::SkipEmptyParts)) {
        const qsizetype comma = part.indexOf(u',');
        if (comma < 0)
            continue;
        // Checked before appending, so reading stops only when one more well-formed point would
        // pass the cap, not at the cap itself.
        if (points.size() == KQBaseShape::kMaxPoints) {
            qWarning("board: a received shape has more than %lld points; the rest are dropped",
                     static_cast<long long>(KQBaseShape::kMaxPoints));
            break;
        }
        const QStringView x = part.left(comma);
        // For "3,4,100" x is "3" and y is "4,100", cut to "4" at the next comma; the time is
        // dropped.
        QStringView y = part.mid(comma + 1);
        const qsizetype nextComma = y.indexOf(u',');
        if (nextComma >= 0)
            y = y.left(nextComma);
        points.append(KQPoint(JsonValue::textToInt(x), JsonValue::textToInt(y)));
    }
    return points;
}

std::optional<KQCommentModelFilter::ShapeList> KQCommentModelFilter::blanKBoardWithShapsJsonData(const QString &text,
                                                                                               double bbScale)
{
    if (text.isEmpty())
        return std::nullopt;
    return blanKBoardWithShapsDicArr(arrayWithJsonString(text), bbScale);
}

std::optional<KQCommentModelFilter::ShapeList> KQCommentModelFilter::blanKBoardWithShapsDicArr(
    const std::optional<QJsonArray> &elements, double bbScale)
{
    // An empty list gives none, the same as a missing one, not an empty shape list.
    if (!elements || elements->isEmpty())
        return std::nullopt;
    // The newest shapes are the last: when the board holds more than may be
    // drawn, the oldest are dropped.
    ShapeList shapes;
    shapes.reserve(std::min(elements->size(), kMaxRoomStateShapes));
    DrawingBudget budget;
    // Walking from the last element keeps the newest shapes when a cap cuts the list short.
    for (qsizetype i = elements->size() - 1; i >= 0; --i) {
        const QJsonValue element = elements->at(i);
        if (!element.isString())
            continue;
        // Non-string elements are skipped before this check, so they never count toward the cap.
        if (shapes.size() == kMaxRoomStateShapes) {
            qWarning("board: a room state holds more than %lld shapes; the oldest are dropped",
                     static_cast<long long>(kMaxRoomStateShapes));
            break;
        }
        std::shared_ptr<KQBaseShape> shape =
            drawActionshapeInfoDic(dictionaryWithJsonString(element.toString()), bbScale);
        if (!shape)
            continue;
        // A shape the budget refuses is skipped, but the scan goes on until the budget reports it
        // is spent.
        if (budget.take(*shape))
            shapes.append(std::move(shape));
        if (budget.isSpent()) {
            qWarning("board: a room state holds more drawing than one command may cause; the older shapes are dropped");
            break;
        }
    }
    // Shapes were gathered newest first; reversing restores the list's own order, oldest first.
    std::reverse(shapes.begin(), shapes.end());
    return shapes;
}
