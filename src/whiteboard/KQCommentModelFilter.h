#pragma once

#include "whiteboard/KQBaseShape.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Turns JSON texts into objects and lists, tells shape commands apart, and
// makes shapes from shape JSON at a board's scale factor. No state: every
// operation runs on any thread. Text that is not JSON, and values of the wrong
// type, count as missing.
class KQCommentModelFilter
{
public:
    using ShapeList = QList<std::shared_ptr<KQBaseShape>>;

    // A room state's "drawData" gives at most this many shapes, the newest;
    // the older ones are dropped.
    static constexpr qsizetype kMaxRoomStateShapes = 3000;

    KQCommentModelFilter() = delete;

    // The object, or the list, that the text encodes; none when the text is
    // not JSON or encodes another type.
    static std::optional<QJsonObject> dictionaryWithJsonString(const QString &text);
    static std::optional<QJsonArray> arrayWithJsonString(const QString &text);

    // The "methodtype" codes of shape commands.
    static QStringList shapesActions();
    static bool isDrawShapeActionWithMethodType(const QString &methodType);

    // One shape from a shape object; its class by "drawMode" alone. None for
    // a missing object or an unknown draw mode.
    static std::shared_ptr<KQBaseShape> drawActionshapeInfoDic(const std::optional<QJsonObject> &info,
                                                                double bbScale);
    // The shape JSON text read, then made into a shape as above.
    static std::shared_ptr<KQBaseShape> drawActionWithShapeInfo(const QString &text, double bbScale);
    // A shape of the kind filled from the object, with its parsed points.
    static std::shared_ptr<KQBaseShape> drawShapeWithShapeInfoDic(const QJsonObject &info, KQBaseShape::Kind kind);

    // "x,y,t|x,y,t|..." as points; parts that are empty or have no comma are
    // skipped, coordinates read leniently ("12.7" is 12), times not kept. At
    // most KQBaseShape::kMaxPoints points are read.
    static QList<KQPoint> pointStringToPointDicArray(const QString &text);

    // All shapes of a "drawData" text (a JSON list of shape JSON texts), in
    // order, skipping elements that make no shape: the newest ones, at most
    // kMaxRoomStateShapes and no more than one command's DrawingBudget. None
    // for an empty text or an empty list.
    static std::optional<ShapeList> blanKBoardWithShapsJsonData(const QString &text, double bbScale);
    static std::optional<ShapeList> blanKBoardWithShapsDicArr(const std::optional<QJsonArray> &elements,
                                                             double bbScale);
};
