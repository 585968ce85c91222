#include "TestSupport.h"
#include "courses/KoUserAgroaInfo.h"
#include "whiteboard/KQBlankBoardStatus.h"
#include "whiteboard/KQBlankCommentView.h"
#include "whiteboard/KQCommentModelFilter.h"
#include "whiteboard/KQCommentPath.h"
#include "whiteboard/KQCommentWords.h"
#include "whiteboard/KoNoteTextView.h"
#include "whiteboard/KoPenModel.h"
#include "whiteboard/ShapeDrawing.h"

#include <QJsonDocument>
#include <QPainter>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

QJsonObject objectOf(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

struct RecordingDelegate : KQBlankCommentViewDelegate {
    void drawShapeJson(KQBlankCommentView *, const QString &json) override { commands.append(json); }
    // The shape parameters of each command.
    QList<QJsonObject> params() const
    {
        QList<QJsonObject> list;
        for (const QString &command : commands)
            list.append(objectOf(objectOf(command).value("methodparam").toString()));
        return list;
    }
    QStringList commands;
};

std::shared_ptr<KQBaseShape> receivedShape(const QString &mode, const QString &points, int width = 4,
                                           double scale = 1)
{
    return KQCommentModelFilter::drawActionshapeInfoDic(
        QJsonObject{{"drawMode", mode}, {"color", "(0,0,255)"}, {"lineWidth", width}, {"points", points}}, scale);
}

// Pixels where two pictures differ by more than the tolerance in any channel.
int differingPixels(const QImage &a, const QImage &b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++count;
        }
    }
    return count;
}

class CanvasTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KQBlankBoardStatus::setScreenGeometryProvider([] { return QRectF(0, 0, 1440, 900); });
        KoPenModel::setSharedForTests(&pen);
        KoUserAgroaInfo::setSharedForTests(&room);
        pen.setAuthDraw(true);
        board = std::make_shared<KQBlankBoardStatus>();
        board->setBbScaleFactor(1);
        host.resize(600, 400);
        beneath = new QWidget(&host);
        beneath->setGeometry(host.rect());
        canvas = create<KQBlankCommentView>(&host);
        canvas->setGeometry(host.rect());
        canvas->setBbStatus(board);
        canvas->setDelegate(&delegate);
        canvas->setClock([] { return 4242; });
        // As when shown: the layer is there before the first press.
        canvas->redrawLayer();
    }
    void TearDown() override
    {
        KQBlankBoardStatus::setScreenGeometryProvider({});
        KoPenModel::setSharedForTests(nullptr);
        KoUserAgroaInfo::setSharedForTests(nullptr);
    }

    // Waits until the shapes handed over are in the layer.
    void settleLayer() { ASSERT_TRUE(waitUntil([&] { return !canvas->hasLayerWork(); })); }
    void drag(const QList<QPoint> &points)
    {
        QTest::mousePress(canvas, Qt::LeftButton, {}, points.first());
        for (qsizetype i = 1; i + 1 < points.size(); ++i)
            QTest::mouseMove(canvas, points[i]);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, points.last());
    }
    QRgb layerPixel(const QPoint &p) const { return canvas->layer().pixel(p - canvas->layerRect().topLeft()); }
    QImage fullRedraw() const
    {
        return KQBlankCommentView::renderShapes(canvas->layerRect(), canvas->layer().devicePixelRatio(),
                                                canvas->shapeModels());
    }

    KoPenModel pen;
    KoUserAgroaInfo room{[] { return qint64(0); }};
    std::shared_ptr<KQBlankBoardStatus> board;
    RecordingDelegate delegate;
    QWidget host;
    QWidget *beneath = nullptr;
    KQBlankCommentView *canvas = nullptr;
};

TEST_F(CanvasTest, EachStrokeSendsOneCommandInBoardUnits)
{
    struct Case {
        QString mode;
        double scale;
        int pointCount;
        QString firstPoint;
        int lineWidth;
    };
    // Pen width 3 and eraser width 15 from the pen state; 3 / 0.4 = 7.5 and
    // 15 / 0.4 = 37.5 are truncated.
    const QList<Case> cases = {
        {"01", 1, 4, "100,40,4242", 3},   {"01", 0.5, 4, "200,80,4242", 6},  {"01", 0.4, 4, "250,100,4242", 7},
        {"07", 0.5, 4, "200,80,4242", 30}, {"07", 0.4, 4, "250,100,4242", 37}, {"02", 0.5, 2, "200,80,4242", 6},
        {"03", 1, 2, "100,40,4242", 3},   {"04", 0.4, 2, "250,100,4242", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.mode + " at " + QString::number(c.scale)).toStdString());
        delegate.commands.clear();
        board->setBbScaleFactor(c.scale);
        if (c.mode == "07")
            pen.setEraserPen();
        else
            pen.setShapePen(c.mode);
        drag({{100, 40}, {120, 60}, {140, 80}, {160, 90}});
        ASSERT_EQ(delegate.commands.size(), 1);
        const QJsonObject envelope = objectOf(delegate.commands.first());
        EXPECT_EQ(envelope.value("methodtype").toString(), "01");
        EXPECT_EQ(envelope.value("scaling").toString(), "");
        const QJsonObject param = delegate.params().first();
        EXPECT_EQ(param.value("drawMode").toString(), c.mode);
        const QStringList points = param.value("points").toString().split('|', Qt::SkipEmptyParts);
        EXPECT_EQ(points.size(), c.pointCount);
        EXPECT_EQ(points.value(0), c.firstPoint);
        EXPECT_EQ(param.value("lineWidth").toInteger(), c.lineWidth);
        EXPECT_EQ(param.value("courseId").toString(), "whiteboard");
        EXPECT_EQ(param.value("page").toInteger(), 0);
        EXPECT_EQ(param.value("boardWidth").toDouble(), board->boardWidth());
        EXPECT_EQ(param.value("time").toInteger(), 4242);
        EXPECT_EQ(param.value("yMin").toInteger(), 0);
    }
    EXPECT_EQ(canvas->shapeModels().size(), cases.size());
}

TEST_F(CanvasTest, APressPaintsADotAtOnceAndAClickSendsTwoPoints)
{
    pen.setPointsPen();
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(qAlpha(layerPixel({50, 50})), 255);
    EXPECT_TRUE(delegate.commands.isEmpty());
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_EQ(delegate.commands.size(), 1);
    EXPECT_EQ(delegate.params().first().value("points").toString(), "50,50,4242|50,50,4242|");
    EXPECT_EQ(qAlpha(layerPixel({50, 50})), 255);
}

TEST_F(CanvasTest, OwnAndReceivedPathsOfOnePointsTextEndAlike)
{
    board->setBbScaleFactor(0.5);
    pen.setPointsPen();
    drag({{20, 20}, {60, 30}, {100, 80}, {140, 60}, {180, 120}, {190, 200}});
    ASSERT_EQ(delegate.commands.size(), 1);
    auto own = std::static_pointer_cast<KQCommentPath>(canvas->shapeModels().first());
    auto received = std::static_pointer_cast<KQCommentPath>(
        KQCommentModelFilter::drawActionshapeInfoDic(delegate.params().first(), 0.5));
    ASSERT_TRUE(received);
    EXPECT_EQ(own->shapeBezierPath().path.currentPosition(), received->shapeBezierPath().path.currentPosition());
    EXPECT_DOUBLE_EQ(received->scalePenSize(), 3);
    const QImage mine = KQBlankCommentView::renderShapes(QRect(0, 0, 220, 220), 1, {own});
    const QImage theirs = KQBlankCommentView::renderShapes(QRect(0, 0, 220, 220), 1, {received});
    EXPECT_EQ(differingPixels(mine, theirs, 8), 0);
}

TEST_F(CanvasTest, NotesAreSentWithTheirSizeInBoardUnitsAndEmptyOnesAreDropped)
{
    board->setBbScaleFactor(0.5);
    pen.setNotePen();
    pen.setFont(KoPenModel::noteFont(35));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(100, 40));
    ASSERT_TRUE(canvas->isEditingText());
    KoNoteTextView *note = canvas->noteTextView();
    EXPECT_EQ(note->geometry(), QRect(100, 40, 40, 35));
    // Nothing typed: a second click drops the first note and opens another.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_TRUE(delegate.commands.isEmpty());
    EXPECT_TRUE(canvas->shapeModels().isEmpty());
    ASSERT_TRUE(canvas->isEditingText());
    note = canvas->noteTextView();
    // Chinese comes through the input method; the rest is typed.
    note->insertPlainText(QStringLiteral("分数练习 "));
    QTest::keyClicks(note, "fractions");
    EXPECT_GT(note->width(), 40);
    EXPECT_EQ(note->width(), int(std::ceil(note->currentContentSize().width())));
    const QRectF box = note->textBoundary();
    // Switched to another tool, the note is not committed; a stroke drawn
    // meanwhile leaves it as it was.
    pen.setPointsPen();
    canvas->saveNoteTextViewInfo();
    EXPECT_TRUE(canvas->isEditingText());
    drag({{10, 300}, {40, 320}, {60, 330}});
    ASSERT_EQ(delegate.commands.size(), 1);
    delegate.commands.clear();
    pen.setNotePen();
    pen.setFont(KoPenModel::noteFont(35));
    // A click elsewhere in text mode commits it before opening the next.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(300, 200));
    ASSERT_EQ(delegate.commands.size(), 1);
    const QJsonObject param = delegate.params().first();
    EXPECT_EQ(param.value("drawMode").toString(), "05");
    EXPECT_EQ(param.value("size").toInteger(), 70);
    EXPECT_EQ(param.value("text").toString(), QStringLiteral("分数练习 fractions"));
    const QStringList points = param.value("points").toString().split('|', Qt::SkipEmptyParts);
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0], "400,200,4242");
    EXPECT_EQ(points[1], QStringLiteral("%1,%2,4242")
                             .arg(QString::asprintf("%.0f", (box.x() + box.width()) / 0.5),
                                  QString::asprintf("%.0f", (box.y() + box.height()) / 0.5)));
    ASSERT_EQ(canvas->shapeModels().size(), 2);
    EXPECT_EQ(canvas->shapeModels().last()->kind(), KQBaseShape::Kind::Words);
    EXPECT_TRUE(canvas->isEditingText());
}

TEST_F(CanvasTest, WithDrawingOffOrNoUsableScaleNoStrokeStarts)
{
    int pressesBeneath = 0;
    struct Counter : QObject {
        int *count;
        explicit Counter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            *count += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } counter(&pressesBeneath);
    beneath->installEventFilter(&counter);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    pen.setPointsPen();
    canvas->setUserInteractionEnabled(false);
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(pressesBeneath, 1);
    EXPECT_TRUE(delegate.commands.isEmpty());
    EXPECT_TRUE(canvas->shapeModels().isEmpty());

    canvas->setUserInteractionEnabled(true);
    for (const double scale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        board->setBbScaleFactor(scale);
        drag({{50, 50}, {80, 80}, {90, 90}});
    }
    canvas->setBbStatus(nullptr);
    drag({{50, 50}, {80, 80}, {90, 90}});
    EXPECT_TRUE(delegate.commands.isEmpty());
    EXPECT_TRUE(canvas->shapeModels().isEmpty());
}

TEST_F(CanvasTest, TheLayerEqualsAFullRedrawAfterADragWithShapesArrivingAndAnEraser)
{
    canvas->drawShapes({receivedShape("01", "10,10,0|300,300,0|500,100,0|"), receivedShape("03", "50,200,0|250,350,0|")});
    pen.setPointsPen();
    pen.setColorIndex(0);
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(20, 300));
    int step = 0;
    for (int x = 30; x < 560; x += 12) {
        QTest::mouseMove(canvas, QPoint(x, 300 - (x % 97)));
        // The teacher draws across the stroke meanwhile, an eraser too.
        if (++step == 10)
            canvas->drawShapes({receivedShape("01", "100,250,0|200,350,0|")});
        if (step == 25)
            canvas->drawShapes({receivedShape("07", "300,200,0|320,380,0|", 20)});
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(560, 300));
    pen.setEraserPen();
    drag({{40, 40}, {200, 200}, {420, 120}, {430, 130}});
    settleLayer();
    ASSERT_EQ(delegate.commands.size(), 2);
    ASSERT_EQ(canvas->shapeModels().size(), 6);
    // The own stroke stays above what arrived during it.
    EXPECT_EQ(canvas->shapeModels()[4]->drawMode(), "01");
    EXPECT_TRUE(canvas->shapeModels()[4]->isSelfDrawShape());
    const QImage expected = fullRedraw();
    const int painted = [&] {
        int n = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                n += qAlpha(expected.pixel(x, y)) > 0;
        return n;
    }();
    EXPECT_GT(painted, 2000);
    // Only antialiased edges may differ, and only slightly.
    EXPECT_LT(differingPixels(canvas->layer(), expected, 96), painted / 500);
    // A clear redraws the layer empty.
    canvas->clearBlankBoard();
    EXPECT_EQ(differingPixels(canvas->layer(), fullRedraw(), 0), 0);
    EXPECT_TRUE(canvas->shapeModels().isEmpty());
}

TEST_F(CanvasTest, ShapesHandedOverBeforeAPendingResizeAreDrawnOnce)
{
    canvas->resize(500, 300); // not shown: its resize event waits
    canvas->drawShapes({receivedShape("01", "10,10,0|300,200,0|450,20,0|", 7), receivedShape("04", "40,40,0|200,180,0|")});
    settleLayer();
    EXPECT_EQ(canvas->layerRect(), QRect(0, 0, 500, 300));
    EXPECT_EQ(differingPixels(canvas->layer(), fullRedraw(), 0), 0);
}

// Shapes of every kind crossing one another and the bands' edges: the layer
// painted in bands by several threads has the pixels of one thread drawing
// it, also at two device pixels per point and over part of a large canvas.
TEST_F(CanvasTest, TheLayerPaintedInBandsEqualsOneThreadsRedraw)
{
    KQBlankCommentView::ShapeList shapes;
    for (int i = 0; i < 60; ++i) {
        const int x = (i * 37) % 560, y = (i * 53) % 380;
        const QString points = QStringLiteral("%1,%2,0|%3,%4,0|%5,%6,0|").arg(x).arg(y).arg(x + 40).arg(390 - y).arg(599 - x).arg(y / 2);
        switch (i % 6) {
        case 0:
            shapes.append(receivedShape("07", points, 18));
            break;
        case 1:
            shapes.append(receivedShape("03", points, 3));
            break;
        case 2:
            shapes.append(receivedShape("04", points, 5));
            break;
        case 3:
            shapes.append(KQCommentModelFilter::drawActionshapeInfoDic(
                QJsonObject{{"drawMode", "05"}, {"color", "(200,30,30)"}, {"size", 26 + i}, {"text", "分数 ½ band edge"},
                            {"points", QStringLiteral("%1,%2,0|%3,%4,0|").arg(x).arg(y).arg(x + 120).arg(y + 30)}},
                1));
            break;
        default:
            shapes.append(receivedShape("01", points, 1 + i % 9));
        }
    }
    struct Case {
        QRect rect;
        int threads;
    };
    for (qreal dpr : {1.0, 2.0}) {
        for (const Case &c : {Case{QRect(0, 0, 600, 400), 8}, Case{QRect(0, 130, 600, 270), 5}}) {
            SCOPED_TRACE(testing::Message() << dpr << " " << c.threads);
            const auto render = [&](const KQBlankCommentView::ShapeList &list, int threads) {
                return KQBlankCommentView::renderShapes(c.rect, dpr, list, nullptr, threads);
            };
            EXPECT_EQ(differingPixels(render(shapes, 1), render(shapes, c.threads), 0), 0);
        }
    }
}

// Glyphs wider than a note's narrow box run past it: the layer shows them
// whole, as drawing the note straight onto a picture does.
TEST_F(CanvasTest, ANoteRunningPastItsBoxIsDrawnWhole)
{
    auto note = KQCommentModelFilter::drawActionshapeInfoDic(
        QJsonObject{{"drawMode", "05"}, {"color", "(0,0,200)"}, {"size", 16384}, {"text", "WM WM"},
                    {"points", "20,10,0|30,20,1|"}},
        1);
    canvas->drawShapes({note});
    settleLayer();
    QImage direct(canvas->layer().size(), QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    QPainter painter(&direct);
    painter.setRenderHint(QPainter::Antialiasing);
    ShapeDrawing::drawShape(painter, *note);
    painter.end();
    EXPECT_LT(differingPixels(canvas->layer(), direct, 2), 10);
    EXPECT_GT(qAlpha(layerPixel({200, 200})), 0);
}

TEST_F(CanvasTest, AClearDuringAStrokeKeepsTheStrokeUnderWay)
{
    canvas->drawShapes({receivedShape("01", "10,10,0|300,300,0|")});
    pen.setPointsPen();
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(20, 300));
    QTest::mouseMove(canvas, QPoint(60, 320));
    canvas->clearBlankBoard();
    QTest::mouseMove(canvas, QPoint(90, 330));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(120, 340));
    ASSERT_EQ(canvas->shapeModels().size(), 1);
    EXPECT_TRUE(canvas->shapeModels().first()->isSelfDrawShape());
    EXPECT_EQ(delegate.commands.size(), 1);
    EXPECT_EQ(qAlpha(layerPixel({150, 150})), 0);
}


// A committed note is plain data: drawn on another thread (as the layer's
// worker draws it), it is laid out there, with nothing of the editor's, and
// looks as it does drawn here.
TEST_F(CanvasTest, ACommittedNoteIsLaidOutOnTheThreadThatDrawsIt)
{
    pen.setNotePen();
    pen.setFont(KoPenModel::noteFont(30));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(60, 60));
    ASSERT_TRUE(canvas->isEditingText());
    canvas->noteTextView()->insertPlainText(QStringLiteral("分数 ½ notes"));
    canvas->saveNoteTextViewInfo();
    ASSERT_EQ(canvas->shapeModels().size(), 1);
    auto note = std::static_pointer_cast<KQCommentWords>(canvas->shapeModels().first());
    const QImage here = KQBlankCommentView::renderShapes(canvas->rect(), 1, {note}, nullptr, 1);
    bool ownDocument = false;
    QImage there;
    std::thread worker([&] {
        ownDocument = note->textStorage()->thread() == QThread::currentThread();
        there = KQBlankCommentView::renderShapes(canvas->rect(), 1, {note}, nullptr, 1);
    });
    worker.join();
    EXPECT_TRUE(ownDocument);
    EXPECT_EQ(differingPixels(here, there, 0), 0);
    QImage blank(here.size(), here.format());
    blank.fill(Qt::transparent);
    EXPECT_GT(differingPixels(here, blank, 0), 100) << "the note draws";
}

// A stroke or an erasure pressed before the worker's job starts and released
// while the job is held: on screen then, on screen and in the layer once the
// job is back, every pixel of it is there, on top of what the job drew.
struct HeldJobCase {
    const char *name;
    bool eraser;
    // Starts the job, with the stroke under way.
    std::function<void(KQBlankCommentView *)> startJob;
};

void PrintTo(const HeldJobCase &c, std::ostream *out) { *out << c.name; }

class OwnStrokeDuringAJob : public CanvasTest, public testing::WithParamInterface<HeldJobCase>
{
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        beneath->setAutoFillBackground(true);
        beneath->setPalette(QPalette(Qt::white));
        canvas->setLayerJobGateForTests([this] {
            if (!hold)
                return;
            entered.release();
            released.acquire();
        });
    }
    void TearDown() override
    {
        letJobGo();
        CanvasTest::TearDown();
    }
    void letJobGo()
    {
        if (hold.exchange(false))
            released.release();
    }

    // Pixels where the student's shape alone is opaque that do not show it:
    // its colour for a stroke, what lies beneath the board for an erasure.
    // The picture shows the area of the canvas.
    int missingPixels(const QImage &shown, const QRect &area, KQBaseShape &own, const QColor &expected) const
    {
        // Drawn as a stroke: an erasure drawn alone would clear nothing.
        QImage opaque(area.size(), QImage::Format_ARGB32_Premultiplied);
        opaque.fill(Qt::transparent);
        QPainter painter(&opaque);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-area.topLeft());
        const LineControl::StrokedPath &path = static_cast<KQCommentPath &>(own).shapeBezierPath();
        painter.setPen(path.pen(Qt::black));
        painter.drawPath(path.path);
        painter.end();
        int missing = 0;
        for (int y = 0; y < opaque.height(); ++y) {
            for (int x = 0; x < opaque.width(); ++x) {
                if (qAlpha(opaque.pixel(x, y)) < 255)
                    continue;
                const QColor c = shown.pixelColor(x, y);
                missing += std::abs(c.red() - expected.red()) > 48 || std::abs(c.green() - expected.green()) > 48 ||
                           std::abs(c.blue() - expected.blue()) > 48;
            }
        }
        return missing;
    }
    // What the window shows of the canvas, and in the layer.
    int missingOnScreen(KQBaseShape &own, const QColor &expected)
    {
        const QImage shown = host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        return missingPixels(shown, QRect(-canvas->pos(), host.size()) & canvas->rect(), own, expected);
    }
    int missingInLayer(KQBaseShape &own, const QColor &expected)
    {
        QImage overWhite(canvas->layer().size(), QImage::Format_ARGB32);
        overWhite.fill(Qt::white);
        QPainter painter(&overWhite);
        painter.drawImage(0, 0, canvas->layer());
        painter.end();
        return missingPixels(overWhite, canvas->layerRect(), own, expected);
    }
    // A stroke pressed at the start row, the job started, and the stroke
    // ended at the later row while the job is held; then the job let go.
    // Every pixel of the stroke is on screen while the job is held, and on
    // screen and in the layer afterwards; the layer equals a full redraw.
    void strokeAcrossAHeldJob(const std::function<void()> &startJob, bool eraser, int startRow, int laterRow)
    {
        eraser ? pen.setEraserPen() : pen.setPointsPen();
        pen.setLineWidth(8);
        hold = true;
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(20, startRow));
        for (int x = 30; x <= 100; x += 10)
            QTest::mouseMove(canvas, QPoint(x, startRow + x % 30));
        startJob();
        ASSERT_TRUE(entered.tryAcquire(1, 20000)) << "no job started";
        for (int x = 110; x <= 500; x += 10)
            QTest::mouseMove(canvas, QPoint(x, laterRow + x % 30));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(510, laterRow));
        ASSERT_EQ(delegate.commands.size(), 1);
        const auto own = canvas->shapeModels().last();
        ASSERT_TRUE(own->isSelfDrawShape());
        const QColor expected = eraser ? QColor(Qt::white) : own->rgb_color();

        EXPECT_EQ(missingOnScreen(*own, expected), 0) << "while the job runs";
        letJobGo();
        settleLayer();
        EXPECT_EQ(missingOnScreen(*own, expected), 0) << "on screen afterwards";
        EXPECT_EQ(missingInLayer(*own, expected), 0) << "in the layer afterwards";
        const QImage expectedLayer = fullRedraw();
        EXPECT_EQ(canvas->layer().size(), expectedLayer.size());
        EXPECT_LT(differingPixels(canvas->layer(), expectedLayer, 96), 40);
    }

    std::atomic_bool hold{false};
    QSemaphore entered;
    QSemaphore released;
};

TEST_P(OwnStrokeDuringAJob, StaysOnScreenAndInTheLayer)
{
    const HeldJobCase &c = GetParam();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // A wide mark already on the board, under where the student draws.
    canvas->drawShapes({receivedShape("01", "0,200,0|600,200,0|", 60)});
    settleLayer();
    strokeAcrossAHeldJob([&] { c.startJob(canvas); }, c.eraser, 200, 200);
}

// A canvas larger than any layer, scrolled past its layer while the student
// draws: the layer is rebuilt over the part now shown.
TEST_F(OwnStrokeDuringAJob, AStrokeStaysWhileTheLayerIsRebuiltAfterAScrollPastIt)
{
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    canvas->resize(600, 20000);
    settleLayer();
    ASSERT_LT(canvas->layerRect().bottom(), 16000);
    strokeAcrossAHeldJob(
        [&] {
            canvas->move(0, -16000);
            canvas->repaint();
        },
        false, 300, 16200);
    EXPECT_GE(canvas->layerRect().bottom(), 16400);
}

const HeldJobCase kHeldJobCases[] = {
    {"strokeWhileAReceivedShapeIsDrawn", false,
     [](KQBlankCommentView *canvas) {
         canvas->drawShapes({receivedShape("01", "10,10,0|590,390,0|10,390,0|590,10,0|300,5,0|", 30)});
     }},
    {"erasureWhileAReceivedShapeIsDrawn", true,
     [](KQBlankCommentView *canvas) {
         canvas->drawShapes({receivedShape("01", "10,10,0|590,390,0|10,390,0|590,10,0|300,5,0|", 30)});
     }},
    {"strokeWhileTheLayerIsRebuiltAtANewSize", false, [](KQBlankCommentView *canvas) { canvas->resize(560, 380); }},
    {"erasureWhileTheLayerIsRebuiltAtANewSize", true, [](KQBlankCommentView *canvas) { canvas->resize(560, 380); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, OwnStrokeDuringAJob, testing::ValuesIn(kHeldJobCases),
                         [](const testing::TestParamInfo<HeldJobCase> &info) { return std::string(info.param.name); });

} // namespace
