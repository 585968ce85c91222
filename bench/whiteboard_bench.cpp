// Cost of the whiteboard's shape traffic: a received shape command parsed and
// its stroke built, a room-state command's "drawData" of many shapes, and an
// outgoing shape command, per point.
#include "whiteboard/KQCommentModelFilter.h"
#include "whiteboard/KQCommentPath.h"

#include "foundation/JsonValue.h"

#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

constexpr double kScale = 0.53;

QString pointsText(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        KQBaseShape::appendPointText(text, 100 + i % 700, 80 + (i * 7) % 500, 8031 + i * 16);
    return QString::fromLatin1(text);
}

QJsonObject strokeInfo(int points)
{
    return QJsonObject{{"color", "(51,117,150)"}, {"drawMode", "01"}, {"lineWidth", 3}, {"points", pointsText(points)}};
}

QString shapeCommand(int points)
{
    QJsonObject param = strokeInfo(points);
    param.insert("boardWidth", 1060.0);
    param.insert("boardHeight", 840.0);
    param.insert("courseId", "whiteboard");
    param.insert("page", 0);
    param.insert("yMin", 0);
    param.insert("yMax", 0);
    param.insert("time", 8031);
    return JsonValue::stringify(QJsonObject{{"methodtype", "01"}, {"scaling", ""},
                                            {"methodparam", JsonValue::stringify(param)}});
}

QString roomStateCommand(int shapes, int points)
{
    QJsonArray drawData;
    const QString stored = JsonValue::stringify(strokeInfo(points));
    for (int i = 0; i < shapes; ++i)
        drawData.append(stored);
    const QJsonObject param{{"boardWidth", "1060"}, {"boardHeight", "840"}, {"boardId", "board1"},
                            {"drawData", JsonValue::stringify(drawData)}, {"time", 8031}};
    return JsonValue::stringify(QJsonObject{{"methodtype", "14"}, {"scaling", ""},
                                            {"methodparam", JsonValue::stringify(param)}});
}

// Envelope, parameters, shape and its stroke, as the courseware area takes a
// shape command.
void BM_ReceivedShapeCommand(benchmark::State &state)
{
    const QString command = shapeCommand(int(state.range(0)));
    for (auto _ : state) {
        const auto envelope = KQCommentModelFilter::dictionaryWithJsonString(command);
        auto shape = KQCommentModelFilter::drawActionWithShapeInfo(
            envelope->value(QLatin1String("methodparam")).toString(), kScale);
        benchmark::DoNotOptimize(static_cast<KQCommentPath &>(*shape).shapeBezierPath().path.elementCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReceivedShapeCommand)->Arg(2)->Arg(100)->Arg(400)->Arg(1500)->Unit(benchmark::kMicrosecond);

// The shapes of a room-state command: envelope, parameters, "drawData".
KQCommentModelFilter::ShapeList roomStateShapes(const QString &command)
{
    const auto envelope = KQCommentModelFilter::dictionaryWithJsonString(command);
    const auto param =
        KQCommentModelFilter::dictionaryWithJsonString(envelope->value(QLatin1String("methodparam")).toString());
    return *KQCommentModelFilter::blanKBoardWithShapsJsonData(param->value(QLatin1String("drawData")).toString(),
                                                              kScale);
}

// A room state's shapes (shapes x 100 points) parsed into shapes: the work
// that either runs on the receiving thread or is handed to a worker.
void BM_RoomStateDrawDataParsed(benchmark::State &state)
{
    const QString command = roomStateCommand(int(state.range(0)), 100);
    for (auto _ : state)
        benchmark::DoNotOptimize(roomStateShapes(command).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoomStateDrawDataParsed)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same, with every stroke's path built as the first drawing does.
void BM_RoomStateDrawDataParsedAndBuilt(benchmark::State &state)
{
    const QString command = roomStateCommand(int(state.range(0)), 100);
    for (auto _ : state) {
        const KQCommentModelFilter::ShapeList shapes = roomStateShapes(command);
        for (const auto &shape : shapes)
            benchmark::DoNotOptimize(static_cast<KQCommentPath &>(*shape).shapeBezierPath().path.elementCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoomStateDrawDataParsedAndBuilt)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// The student's stroke: each point appended as it is taken, then the live
// command built. Items are points, so the time per item shows whether the
// cost stays flat per point.
void BM_OutgoingShapeCommand(benchmark::State &state)
{
    const int points = int(state.range(0));
    for (auto _ : state) {
        QByteArray text;
        for (int i = 0; i < points; ++i)
            KQBaseShape::appendPointText(text, (100 + i % 700) / kScale, (80 + i % 500) / kScale, 8031 + i * 16);
        auto shape = KQBaseShape::selfDrawShape<KQCommentPath>();
        shape->setDrawMode("01");
        shape->setColor("(51,117,150)");
        shape->setLineWidth(3);
        shape->setPoints(QString::fromLatin1(text));
        QJsonObject param = shape->liveShapeInfo(kScale);
        param.insert(QLatin1String("time"), 8031);
        const QString command = JsonValue::stringify(
            QJsonObject{{"methodtype", "01"}, {"scaling", ""}, {"methodparam", JsonValue::stringify(param)}});
        benchmark::DoNotOptimize(command.size());
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_OutgoingShapeCommand)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
