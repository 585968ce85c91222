// Cost of the annotation canvas: a repaint from its cached layer, the layer
// redrawn whole, one drag event of the student's stroke (and its repaint,
// also while the layer is rebuilt), a whole stroke, and the memory that
// received shapes take.
#include "courses/KoUserAgroaInfo.h"
#include "whiteboard/DrawingBudget.h"
#include "whiteboard/KQBlankBoardStatus.h"
#include "whiteboard/KQBlankCommentView.h"
#include "whiteboard/KQCommentModelFilter.h"
#include "whiteboard/KQCommentPath.h"
#include "whiteboard/KoPenModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QSemaphore>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>

namespace {

QString pointsText(int count, int seed, const QSize &area)
{
    QByteArray text;
    int x = (seed * 97) % area.width();
    int y = (seed * 53) % area.height();
    for (int i = 0; i < count; ++i) {
        x = std::clamp(x + ((seed + i) % 7) - 3 + 2, 0, area.width());
        y = std::clamp(y + ((seed * 3 + i) % 5) - 2, 0, area.height());
        KQBaseShape::appendPointText(text, x, y, 8031 + i * 16);
    }
    return QString::fromLatin1(text);
}

// Received shapes as a lesson has them: 85 % pen strokes of 100 points, and
// 5 % each erasers, rectangles or ellipses, and Chinese notes.
KQCommentModelFilter::ShapeList mixedShapes(int count, const QSize &area)
{
    KQCommentModelFilter::ShapeList shapes;
    for (int i = 0; i < count; ++i) {
        QJsonObject info{{"color", "(51,117,150)"}, {"lineWidth", 3}};
        switch (i % 20) {
        case 0:
            info.insert("drawMode", "07");
            info.insert("lineWidth", 25);
            info.insert("points", pointsText(60, i, area));
            break;
        case 1:
            info.insert("drawMode", i % 40 == 1 ? "03" : "04");
            info.insert("points", pointsText(2, i, area));
            break;
        case 2:
            info.insert("drawMode", "05");
            info.insert("size", 35);
            info.insert("text", QStringLiteral("分数的加法和减法"));
            info.insert("points", pointsText(2, i, area));
            break;
        default:
            info.insert("drawMode", "01");
            info.insert("points", pointsText(100, i, area));
        }
        shapes.append(KQCommentModelFilter::drawActionshapeInfoDic(info, 1.0));
    }
    return shapes;
}

struct CanvasFixture {
    explicit CanvasFixture(const QSize &size, int shapes)
    {
        KoPenModel::sharePen().setAuthDraw(true);
        KoPenModel::sharePen().setPointsPen();
        board->setBbScaleFactor(1);
        canvas = create<KQBlankCommentView>();
        canvas->resize(size);
        canvas->setBbStatus(board);
        // As when shown: the layer is there before shapes arrive.
        canvas->redrawLayer();
        canvas->drawShapes(mixedShapes(shapes, size));
        settle();
    }
    // Waits until the worker has drawn what was handed over.
    void settle()
    {
        while (canvas->hasLayerWork())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ~CanvasFixture() { delete canvas; }

    void mouse(QEvent::Type type, const QPointF &p)
    {
        QMouseEvent event(type, p, canvas->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &event);
    }

    std::shared_ptr<KQBlankBoardStatus> board = std::make_shared<KQBlankBoardStatus>();
    KQBlankCommentView *canvas = nullptr;
};

const QList<QSize> kSizes = {QSize(1060, 840), QSize(1540, 1020)};

// The whole canvas painted from its layer.
void BM_RepaintFromLayer(benchmark::State &state)
{
    const QSize size = kSizes[state.range(1)];
    CanvasFixture fixture(size, int(state.range(0)));
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        fixture.canvas->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
}
BENCHMARK(BM_RepaintFromLayer)
    ->ArgsProduct({{50, 200, 1000, 2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The layer redrawn whole (a room state after a reconnect, a board switch, a
// size change) by one thread or shared out in bands to eight, every shape's
// geometry already built.
void BM_LayerRebuild(benchmark::State &state)
{
    CanvasFixture fixture(kSizes[0], int(state.range(0)));
    const int threads = int(state.range(1));
    for (auto _ : state) {
        const QImage layer = KQBlankCommentView::renderShapes(fixture.canvas->layerRect(), 1,
                                                              fixture.canvas->shapeModels(), nullptr, threads);
        benchmark::DoNotOptimize(layer.constBits());
    }
    state.SetLabel(QStringLiteral("%1 thread(s)").arg(threads).toStdString());
}
BENCHMARK(BM_LayerRebuild)->ArgsProduct({{50, 200, 1000, 2000}, {1, 8}})->UseRealTime()->Unit(benchmark::kMillisecond);

// Received strokes of 100 points scattered over the whole board, the costliest
// to draw per point, by one thread or eight.
void BM_ScatteredStrokes(benchmark::State &state)
{
    const QSize size = kSizes[0];
    KQCommentModelFilter::ShapeList shapes;
    for (int i = 0; i < state.range(0); ++i) {
        QByteArray points;
        for (int j = 0; j < 100; ++j)
            KQBaseShape::appendPointText(points, ((i + j) * 7919) % size.width(), ((i + j) * 104729) % size.height(), j);
        shapes.append(KQCommentModelFilter::drawActionshapeInfoDic(
            QJsonObject{{"drawMode", "01"}, {"lineWidth", 3}, {"points", QString::fromLatin1(points)}}, 1.0));
    }
    const int threads = int(state.range(1));
    for (auto _ : state) {
        const QImage layer = KQBlankCommentView::renderShapes(QRect(QPoint(), size), 1, shapes, nullptr, threads);
        benchmark::DoNotOptimize(layer.constBits());
    }
    state.SetLabel(QStringLiteral("%1 thread(s)").arg(threads).toStdString());
}
BENCHMARK(BM_ScatteredStrokes)->ArgsProduct({{20, 100}, {1, 8}})->UseRealTime()->Unit(benchmark::kMillisecond);

// One drag event of a pen stroke over a board holding the shapes.
void BM_DragEvent(benchmark::State &state)
{
    CanvasFixture fixture(kSizes[0], int(state.range(0)));
    fixture.mouse(QEvent::MouseButtonPress, QPointF(100, 100));
    int step = 0;
    for (auto _ : state) {
        ++step;
        fixture.mouse(QEvent::MouseMove, QPointF(100 + step % 800, 100 + (step * 7) % 600));
        if (step % 1000 == 0) {
            state.PauseTiming();
            fixture.mouse(QEvent::MouseButtonRelease, QPointF(100, 100));
            fixture.canvas->clearBlankBoard();
            fixture.mouse(QEvent::MouseButtonPress, QPointF(100, 100));
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_DragEvent)->Arg(0)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One drag event and the repaint of the part it changed, with the layer
// ready (0), or while a rebuild of the layer at a new size is held on the
// worker (1): the stroke is then painted over the old layer, scaled.
void BM_DragAndRepaint(benchmark::State &state)
{
    CanvasFixture fixture(kSizes[0], 200);
    std::atomic_bool hold{false};
    QSemaphore released;
    fixture.canvas->setLayerJobGateForTests([&] {
        if (hold)
            released.acquire();
    });
    if (state.range(0) != 0) {
        hold = true;
        fixture.canvas->resize(kSizes[0] - QSize(20, 20));
    }
    QImage target(kSizes[0], QImage::Format_ARGB32_Premultiplied);
    fixture.mouse(QEvent::MouseButtonPress, QPointF(100, 100));
    int step = 0;
    for (auto _ : state) {
        ++step;
        const QPoint p(100 + step % 800, 100 + (step * 7) % 600);
        fixture.mouse(QEvent::MouseMove, p);
        const QRect dirty(p - QPoint(32, 32), QSize(64, 64));
        fixture.canvas->render(&target, dirty.topLeft(), QRegion(dirty));
        if (step % 1000 == 0) {
            state.PauseTiming();
            fixture.mouse(QEvent::MouseButtonRelease, p);
            fixture.mouse(QEvent::MouseButtonPress, QPointF(100, 100));
            state.ResumeTiming();
        }
    }
    fixture.mouse(QEvent::MouseButtonRelease, QPointF(100, 100));
    hold = false;
    released.release(1000);
    fixture.settle();
}
BENCHMARK(BM_DragAndRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A whole 1500-point stroke, from press to the command built.
void BM_Stroke1500(benchmark::State &state)
{
    CanvasFixture fixture(kSizes[0], 0);
    for (auto _ : state) {
        fixture.mouse(QEvent::MouseButtonPress, QPointF(100, 100));
        for (int i = 1; i < 1500; ++i)
            fixture.mouse(QEvent::MouseMove, QPointF(100 + i % 800, 100 + (i * 7) % 600));
        fixture.mouse(QEvent::MouseButtonRelease, QPointF(200, 200));
        state.PauseTiming();
        fixture.canvas->clearBlankBoard();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Stroke1500)->Unit(benchmark::kMillisecond);

// A board that many commands filled with scattered strokes of 10,000 points
// (each cut to what one command may draw), then a size change ("12", a
// window resized): the time until the next received stroke is in the layer,
// which a repaint copies to the screen.
void BM_NextShapeAfterResizeOfAHeavyBoard(benchmark::State &state)
{
    const QSize size = kSizes[0];
    for (auto _ : state) {
        state.PauseTiming();
        CanvasFixture fixture(size, 0);
        for (int i = 0; i < state.range(0); ++i) {
            QByteArray points;
            for (int j = 0; j < 10000; ++j)
                KQBaseShape::appendPointText(points, ((i + j) * 7919) % size.width(), ((i + j) * 104729) % size.height(), j);
            auto stroke = KQCommentModelFilter::drawActionshapeInfoDic(
                QJsonObject{{"drawMode", "01"}, {"lineWidth", 3}, {"points", QString::fromLatin1(points)}}, 1.0);
            if (DrawingBudget().take(*stroke))
                fixture.canvas->drawShapes({stroke});
        }
        fixture.settle();
        const auto next = KQCommentModelFilter::drawActionshapeInfoDic(
            QJsonObject{{"drawMode", "01"}, {"lineWidth", 3}, {"points", "10,10,0|60,60,0|"}}, 1.0);
        state.ResumeTiming();
        fixture.canvas->resize(size - QSize(40, 40));
        fixture.canvas->drawShapes({next});
        fixture.settle();
    }
}
BENCHMARK(BM_NextShapeAfterResizeOfAHeavyBoard)->Arg(20)->Arg(40)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// One received stroke of 2,500 points scattered over the board at the given
// width (cut to what one command may draw), then the next stroke; then a size
// change ("12", a window resized) and the next stroke again: the seconds
// until each next stroke is in the layer.
void BM_NextShapeAfterAWideStroke(benchmark::State &state)
{
    const QSize size = kSizes[0];
    double afterStroke = 0;
    double afterResize = 0;
    for (auto _ : state) {
        CanvasFixture fixture(size, 0);
        QByteArray points;
        for (int j = 0; j < 2500; ++j)
            KQBaseShape::appendPointText(points, (j * 7919) % size.width(), (j * 104729) % size.height(), j);
        auto wide = KQCommentModelFilter::drawActionshapeInfoDic(
            QJsonObject{{"drawMode", "01"}, {"lineWidth", qint64(state.range(0))}, {"points", QString::fromLatin1(points)}}, 1.0);
        const auto next = [] {
            return KQCommentModelFilter::drawActionshapeInfoDic(
                QJsonObject{{"drawMode", "01"}, {"lineWidth", 3}, {"points", "10,10,0|60,60,0|"}}, 1.0);
        };
        QElapsedTimer clock;
        clock.start();
        if (DrawingBudget().take(*wide))
            fixture.canvas->drawShapes({wide});
        fixture.canvas->drawShapes({next()});
        fixture.settle();
        afterStroke = clock.elapsed() / 1000.0;
        clock.restart();
        fixture.canvas->resize(size - QSize(40, 40));
        fixture.canvas->drawShapes({next()});
        fixture.settle();
        afterResize = clock.elapsed() / 1000.0;
    }
    state.counters["afterStrokeS"] = afterStroke;
    state.counters["afterResizeS"] = afterResize;
}
BENCHMARK(BM_NextShapeAfterAWideStroke)->Arg(3)->Arg(4000)->Arg(16384)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Heap taken by 1000 received shapes once drawn (geometry and text built).
void BM_MemoryPer1000Shapes(benchmark::State &state)
{
    double mib = 0;
    for (auto _ : state) {
        CanvasFixture fixture(kSizes[0], 0);
        const size_t before = mallinfo2().uordblks;
        fixture.canvas->drawShapes(mixedShapes(1000, kSizes[0]));
        fixture.settle();
        const size_t after = mallinfo2().uordblks;
        mib = double(after - before) / (1024.0 * 1024.0);
    }
    state.counters["MiB"] = mib;
}
BENCHMARK(BM_MemoryPer1000Shapes)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KoUserAgroaInfo::shareRole();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
