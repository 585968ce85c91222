#include "TestSupport.h"
#include "courses/KoUserAgroaInfo.h"
#include "whiteboard/CoursewarePageImageView.h"
#include "whiteboard/DrawingBudget.h"
#include "whiteboard/KQBlankBoardStatus.h"
#include "whiteboard/KQBlankCommentView.h"
#include "whiteboard/KQCommentPath.h"
#include "whiteboard/KQCommentRect.h"
#include "whiteboard/KQCommentWords.h"
#include "whiteboard/KoCoursewareScrollView.h"
#include "whiteboard/KoPenModel.h"
#include "whiteboard/KoScrollDocumentView.h"
#include "whiteboard/LoadingSpinner.h"
#include "MainThreadProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <thread>

namespace {

struct FakePageList : CoursewarePageListSource {
    struct Request {
        QString id;
        std::function<void(const Pages &)> done;
        std::function<void()> failed;
    };
    void fetchPages(const QString &id, QObject *, std::function<void(const Pages &)> done,
                    std::function<void()> failed) override
    {
        requests.append({id, std::move(done), std::move(failed)});
    }
    QList<Request> requests;
};

struct FakeImages : PageImageSource {
    struct Load {
        QUrl url;
        std::function<void(const QImage &, bool)> done;
    };
    void loadImage(const QUrl &url, QObject *, std::function<void(const QImage &, bool)> done) override
    {
        loads.append({url, std::move(done)});
    }
    QList<Load> loads;
};

QList<KoCoursewarePageInfoPtr> pagesOf(const QString &id, int count)
{
    QList<KoCoursewarePageInfoPtr> pages;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_shared<KoCoursewarePageInfo>();
        page->coursewareUuid = id;
        page->imageUrl = QStringLiteral("http://files/%1/%2.png").arg(id).arg(i);
        pages.append(page);
    }
    return pages;
}

QImage solid(const QColor &color)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject envelope(const QString &code, const QString &param)
{
    return {{"methodtype", code}, {"methodparam", param}, {"scaling", ""}};
}

QString strokeParam(const QString &points, int width = 4)
{
    return json({{"drawMode", "01"}, {"color", "(0,0,0)"}, {"lineWidth", width}, {"points", points}});
}

class CoursewareAreaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KQBlankBoardStatus::setScreenGeometryProvider([] { return QRectF(0, 0, 1440, 900); });
        KoPenModel::setSharedForTests(&pen);
        KoUserAgroaInfo::setSharedForTests(&room);
        area = std::make_unique<KoCoursewareScrollView>();
        area->setAvailableWidthProvider([] { return 1060.0; });
        area->setPageSources(pages, images);
        area->setScrollEndDelayMs(30);
        area->resize(1060, 840);
        area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
        board = std::make_shared<KQBlankBoardStatus>();
        area->setBbStatus(board);
    }
    void TearDown() override
    {
        area.reset();
        KQBlankBoardStatus::setScreenGeometryProvider({});
        KoPenModel::setSharedForTests(nullptr);
        KoUserAgroaInfo::setSharedForTests(nullptr);
    }

    void send(const QString &code, const QString &param)
    {
        area->handleCourseAreaRelatedMessage(envelope(code, param));
        settle();
    }
    void send(const QString &code, const QJsonObject &param) { send(code, json(param)); }
    void settle()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return !area->hasCommandsWaiting() && !canvas()->hasLayerWork(); }));
        QCoreApplication::processEvents();
    }
    QRect document() const { return area->documentView()->geometry(); }
    KQBlankCommentView *canvas() const { return area->blankBoardView(); }
    int loads() const { return area->loadingV()->loadsUnderWay(); }

    KoPenModel pen;
    KoUserAgroaInfo room{[] { return qint64(0); }};
    std::shared_ptr<FakePageList> pages = std::make_shared<FakePageList>();
    std::shared_ptr<FakeImages> images = std::make_shared<FakeImages>();
    std::unique_ptr<KoCoursewareScrollView> area;
    std::shared_ptr<KQBlankBoardStatus> board;
};

TEST_F(CoursewareAreaTest, TheDocumentIsSizedToTheBoardAndCentred)
{
    EXPECT_EQ(KoCoursewareScrollView::documentSizing(1060, 800, 600).scale, 1);
    EXPECT_EQ(KoCoursewareScrollView::documentSizing(1060, 2120, 1000).size, QSizeF(1060, 500));
    struct Case {
        int width, height;
        double scale;
        QRect document;
    };
    for (const Case &c : {Case{800, 600, 1, QRect(130, 120, 800, 600)}, Case{2120, 1000, 0.5, QRect(0, 170, 1060, 500)},
                          Case{1060, 2000, 1, QRect(0, 0, 1060, 2000)}}) {
        send("12", QJsonObject{{"boardWidth", c.width}, {"boardHeight", c.height}});
        EXPECT_EQ(board->bbScaleFactor(), c.scale);
        EXPECT_EQ(document(), c.document);
        EXPECT_EQ(canvas()->geometry(), QRect(QPoint(), c.document.size()));
        EXPECT_EQ(area->coursewareImageV()->geometry(), canvas()->geometry());
    }
    // No scroll bar takes width from the board.
    EXPECT_EQ(area->viewport()->width(), 1060);
    // No board: an empty area, and commands find nothing to change.
    area->setBbStatus(nullptr);
    EXPECT_EQ(document().size(), QSize(0, 0));
    for (const QString &code : {"01", "08", "10", "11", "12", "14", "35"})
        send(code, strokeParam("1,1,0|5,5,0|"));
    EXPECT_TRUE(canvas()->shapeModels().isEmpty());
}

TEST_F(CoursewareAreaTest, AReceivedScrollPositionScrollsToTheSameProportion)
{
    area->resize(1060, 800);
    send("12", QJsonObject{{"boardWidth", 1060}, {"boardHeight", 2000}});
    struct Case {
        QJsonValue pos, max;
        int expected;
    };
    // The scroll range is 2000 - 800 = 1200; a request beyond the end, or one
    // without a usable maximum, leaves the board where it is.
    for (const Case &c : {Case{150, 300, 600}, Case{300, 300, 1200}, Case{600, 300, 100}, Case{150, 0, 100},
                          Case{150, -5, 100}, Case{1e39, 300, 100}, Case{"abc", 300, 0}}) {
        area->verticalScrollBar()->setValue(100);
        send("35", QJsonObject{{"pos", c.pos}, {"max", c.max}});
        EXPECT_EQ(area->verticalScrollBar()->value(), c.expected) << c.pos.toVariant().toString().toStdString();
    }
}

TEST_F(CoursewareAreaTest, PageFlipsAndRoomStatesSwitchPagesSizesAndPictures)
{
    // The teacher opens a courseware on board0.
    send("14", QJsonObject{{"boardId", "board0"}, {"openDocFlag", true}, {"WhiteBoardWidth", 1300},
                           {"WhiteBoardHeight", 900}, {"boardWidth", 2120}, {"boardHeight", 3000},
                           {"coursewareId", "cw"}, {"pageNum", 1}});
    EXPECT_EQ(board->whiteBoardWidth(), 1300);
    EXPECT_EQ(board->boardWidth(), 2120);
    EXPECT_EQ(board->bbScaleFactor(), 0.5);
    EXPECT_TRUE(area->coursewareImageV()->isVisible());
    ASSERT_EQ(pages->requests.size(), 1);
    EXPECT_EQ(pages->requests[0].id, "cw");
    pages->requests[0].done(pagesOf("cw", 3));
    ASSERT_EQ(images->loads.size(), 1);
    EXPECT_EQ(images->loads[0].url, QUrl("http://files/cw/1.png"));
    images->loads[0].done(solid(Qt::red), true);
    EXPECT_EQ(area->coursewareImageV()->image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(area->coursewareImageV()->scaledImage().size(), QSize(1060, 1500));

    // Same courseware: only the page and the shapes change.
    send("10", QJsonObject{{"courseId", "cw"}, {"pageNum", 2}, {"boardWidth", 500}, {"boardHeight", 500},
                           {"drawData", json({})}});
    EXPECT_EQ(board->boardWidth(), 2120);
    EXPECT_EQ(pages->requests.size(), 1);
    ASSERT_EQ(images->loads.size(), 2);
    EXPECT_EQ(images->loads[1].url, QUrl("http://files/cw/2.png"));
    // Only "coursewareId" names no courseware: the board takes the size.
    send("10", QJsonObject{{"coursewareId", "cw"}, {"pageNum", 0}, {"boardWidth", 800}, {"boardHeight", 600}});
    EXPECT_EQ(board->boardWidth(), 800);
    EXPECT_EQ(pages->requests.size(), 1);
    // Another courseware: its size and its page list.
    send("10", QJsonObject{{"courseId", "other"}, {"pageNum", 0}, {"boardWidth", 1060}, {"boardHeight", 700}});
    EXPECT_EQ(board->boardHeight(), 700);
    ASSERT_EQ(pages->requests.size(), 2);
    EXPECT_EQ(pages->requests[1].id, "other");

    // board1 with a courseware named: the picture hides, the list is still fetched.
    send("14", QJsonObject{{"boardId", "board1"}, {"openDocFlag", "1"}, {"WhiteBoardWidth", 1300},
                           {"boardWidth", 900}, {"boardHeight", 400}, {"coursewareId", "cw3"}});
    EXPECT_FALSE(area->coursewareImageV()->isVisible());
    EXPECT_EQ(board->whiteBoardWidth(), 900);
    EXPECT_EQ(board->boardWidth(), 900);
    EXPECT_EQ(pages->requests.size(), 3);
    // Not JSON: only the shapes go.
    send("01", strokeParam("1,1,0|50,50,0|"));
    ASSERT_EQ(canvas()->shapeModels().size(), 1);
    send("14", QStringLiteral("{not json"));
    EXPECT_TRUE(canvas()->shapeModels().isEmpty());
    EXPECT_EQ(board->boardWidth(), 900);
    // Closing the courseware empties the page.
    send("11", QJsonObject{{"boardWidth", 1000}, {"boardHeight", 600}});
    EXPECT_TRUE(board->currentDocID().isEmpty());
    EXPECT_TRUE(area->coursewareImageV()->image().isNull());
}

TEST_F(CoursewareAreaTest, CommandsFromAnotherThreadRunInArrivalOrder)
{
    std::thread signaling([&] {
        area->handleCourseAreaRelatedMessage(envelope("12", json({{"boardWidth", 2120}, {"boardHeight", 1000}})));
        area->handleCourseAreaRelatedMessage(envelope("01", strokeParam("200,80,0|400,80,0|")));
        area->handleCourseAreaRelatedMessage(envelope("01", strokeParam("10,10,0|30,30,0|")));
        area->handleCourseAreaRelatedMessage(envelope("08", json({{"time", 0}})));
        area->handleCourseAreaRelatedMessage(envelope("01", strokeParam("0,0,0|30,30,0|")));
    });
    signaling.join();
    settle();
    // The first shape took the new scale; the one before "08" is gone.
    ASSERT_EQ(canvas()->shapeModels().size(), 1);
    EXPECT_EQ(canvas()->shapeModels()[0]->points(), "");
    auto kept = std::static_pointer_cast<KQCommentPath>(canvas()->shapeModels()[0]);
    EXPECT_EQ(kept->shapeBezierPath().path.currentPosition(), QPointF(15, 15));

    // Shapes of a room state, parsed on a worker, come before a shape sent
    // after it.
    const QJsonArray drawData{strokeParam("0,0,0|100,100,0|"), strokeParam("0,0,0|200,200,0|")};
    area->handleCourseAreaRelatedMessage(envelope(
        "14", json({{"boardId", "board0"}, {"boardWidth", 2120}, {"boardHeight", 1000},
                    {"drawData", QString::fromUtf8(QJsonDocument(drawData).toJson(QJsonDocument::Compact))}})));
    area->handleCourseAreaRelatedMessage(envelope("01", strokeParam("0,0,0|300,300,0|")));
    settle();
    ASSERT_EQ(canvas()->shapeModels().size(), 3);
    QList<QPointF> ends;
    for (const auto &shape : canvas()->shapeModels())
        ends.append(std::static_pointer_cast<KQCommentPath>(shape)->shapeBezierPath().path.currentPosition());
    EXPECT_EQ(ends, (QList<QPointF>{{50, 50}, {100, 100}, {150, 150}}));

    // A board switch while the shapes are parsed drops them; what came after
    // still runs.
    area->handleCourseAreaRelatedMessage(envelope(
        "14", json({{"boardId", "board0"}, {"boardWidth", 2120}, {"boardHeight", 1000},
                    {"drawData", QString::fromUtf8(QJsonDocument(drawData).toJson(QJsonDocument::Compact))}})));
    area->handleCourseAreaRelatedMessage(envelope("12", json({{"boardWidth", 800}, {"boardHeight", 600}})));
    QCoreApplication::processEvents(); // runs the "14", starts the worker
    ASSERT_TRUE(area->hasCommandsWaiting());
    auto next = std::make_shared<KQBlankBoardStatus>();
    area->setBbStatus(next);
    settle();
    QTest::qWait(50);
    EXPECT_TRUE(canvas()->shapeModels().isEmpty());
    EXPECT_EQ(next->boardWidth(), 800);
}

TEST_F(CoursewareAreaTest, ARoomStatesShapesDrawnOnAWorkerLookAsAFullRedraw)
{
    const QString note = json({{"drawMode", "05"}, {"color", "(200,0,0)"}, {"size", 35}, {"text", "分数 ½"},
                               {"points", "120,40,0|400,90,0|"}});
    const QString eraser = json({{"drawMode", "07"}, {"lineWidth", 30}, {"points", "100,20,0|300,120,0|"}});
    const QJsonArray drawData{strokeParam("0,0,0|500,300,0|900,50,0|", 6), note, eraser,
                              json({{"drawMode", "04"}, {"lineWidth", 4}, {"points", "600,300,0|900,700,0|"}})};
    send("14", QJsonObject{{"boardId", "board1"}, {"boardWidth", 2120}, {"boardHeight", 1600},
                           {"drawData", QString::fromUtf8(QJsonDocument(drawData).toJson(QJsonDocument::Compact))}});
    ASSERT_EQ(canvas()->shapeModels().size(), 4);
    const QImage full = KQBlankCommentView::renderShapes(canvas()->layerRect(), canvas()->layer().devicePixelRatio(),
                                                         canvas()->shapeModels());
    EXPECT_EQ(canvas()->layer(), full);
    auto words = std::static_pointer_cast<KQCommentWords>(canvas()->shapeModels()[1]);
    EXPECT_EQ(words->textStorage()->thread(), QThread::currentThread());
    EXPECT_EQ(words->font().pixelSize(), 18); // 35 at 0.5
}

TEST_F(CoursewareAreaTest, ALargeBoardKeepsALayerOverTheVisiblePartAndShowsEveryShape)
{
    send("12", QJsonObject{{"boardWidth", 1000}, {"boardHeight", 12000}});
    send("01", strokeParam("100,100,0|600,100,0|", 10));
    send("01", strokeParam("100,11900,0|600,11900,0|", 10));
    QCoreApplication::processEvents();
    EXPECT_LT(canvas()->layerRect().height(), 12000);
    EXPECT_EQ(area->viewport()->grab().toImage().pixelColor(300 + 30, 100), QColor(Qt::black));
    // Scrolled to the end, the layer follows, rebuilt on the worker.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    area->viewport()->grab();
    settle();
    const QImage bottom = area->viewport()->grab().toImage();
    EXPECT_EQ(bottom.pixelColor(330, 11900 - area->verticalScrollBar()->value()), QColor(Qt::black));
    EXPECT_TRUE(canvas()->layerRect().contains(QPoint(300, 11900)));
    // A picture of the whole board holds both.
    const QImage whole = area->documentView()->grab().toImage();
    EXPECT_EQ(whole.pixelColor(300, 100), QColor(Qt::black));
    EXPECT_EQ(whole.pixelColor(300, 11900), QColor(Qt::black));
}

TEST_F(CoursewareAreaTest, PageListsAndPicturesEndEveryLoadAndDropStaleAnswers)
{
    const auto open = [&](const QString &id, int page = 0) {
        send("14", QJsonObject{{"boardId", "board0"}, {"openDocFlag", true}, {"boardWidth", 1000},
                               {"boardHeight", 700}, {"coursewareId", id}, {"pageNum", page}});
    };
    // An empty list: no page, no request again until a command names it.
    open("empty");
    ASSERT_EQ(pages->requests.size(), 1);
    EXPECT_EQ(loads(), 1);
    EXPECT_TRUE(area->loadingV()->isVisible());
    pages->requests[0].done({});
    EXPECT_EQ(pages->requests.size(), 1);
    EXPECT_EQ(loads(), 0);
    EXPECT_FALSE(area->loadingV()->isVisible());
    send("10", QJsonObject{{"courseId", "empty"}, {"pageNum", 0}});
    EXPECT_EQ(pages->requests.size(), 2);
    pages->requests[1].done({});
    EXPECT_EQ(pages->requests.size(), 2);

    // Two lists asked for: only the newest answer counts, in either order.
    open("a");
    open("b", 1);
    ASSERT_EQ(pages->requests.size(), 4);
    EXPECT_EQ(loads(), 2);
    pages->requests[3].done(pagesOf("b", 2));
    pages->requests[2].done(pagesOf("a", 2));
    EXPECT_EQ(board->coursewareList().value(0)->coursewareUuid, "b");
    ASSERT_EQ(images->loads.size(), 1);
    // Two pictures: the older one answering late is dropped.
    send("10", QJsonObject{{"courseId", "b"}, {"pageNum", 0}});
    ASSERT_EQ(images->loads.size(), 2);
    images->loads[1].done(solid(Qt::green), true);
    images->loads[0].done(solid(Qt::red), true);
    EXPECT_EQ(area->coursewareImageV()->image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(loads(), 0);

    // Every other end of a load stops the spinner.
    open("failing");
    pages->requests.last().failed(); // a failure, or data that is not a list
    EXPECT_EQ(loads(), 0);
    open("short", 5);
    pages->requests.last().done(pagesOf("short", 2)); // page beyond the list
    EXPECT_EQ(loads(), 0);
    send("10", QJsonObject{{"courseId", "short"}, {"pageNum", 1}});
    images->loads.last().done(QImage(), false); // picture error
    EXPECT_EQ(loads(), 0);
    EXPECT_FALSE(area->loadingV()->isSpinning());
}

TEST_F(CoursewareAreaTest, OnlyTheStudentsOwnScrollingSignalsItsEnd)
{
    area->resize(1060, 800);
    send("12", QJsonObject{{"boardWidth", 1060}, {"boardHeight", 2000}});
    QSignalSpy ended(area.get(), &KoCoursewareScrollView::userScrollEnded);
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(QPointF(100, 100), area->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &wheel);
    }
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(ended.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
    EXPECT_EQ(ended[0][0].toDouble(), area->verticalScrollBar()->value());
    EXPECT_EQ(ended[0][1].toDouble(), 800);
    EXPECT_EQ(ended[0][2].toDouble(), 2000);

    QScrollBar *bar = area->verticalScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(500);
    bar->setSliderPosition(700);
    QTest::qWait(60);
    EXPECT_EQ(ended.size(), 1);
    bar->setSliderDown(false);
    EXPECT_EQ(ended.size(), 2);

    send("35", QJsonObject{{"pos", 10}, {"max", 300}});
    area->scrollToTop();
    area->resize(1000, 700);
    QTest::qWait(80);
    EXPECT_EQ(ended.size(), 2);

    // A board that fits does not move under the wheel.
    send("12", QJsonObject{{"boardWidth", 800}, {"boardHeight", 300}});
    QWheelEvent wheel(QPointF(100, 100), area->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &wheel);
    QTest::qWait(60);
    EXPECT_EQ(ended.size(), 2);
}

TEST_F(CoursewareAreaTest, TheCursorFollowsAToolChosenWhileTheMouseWasAway)
{
    pen.setAuthDraw(true);
    pen.setPointsPen();
    area->updateCursorImage();

    // The eraser is chosen in the toolbar; the mouse then comes back onto the board.
    pen.setEraserPen();
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), area->documentView()->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(area->documentView(), &enter);
    EXPECT_EQ(area->documentView()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(area->documentView()->cursor().pixmap().size(), QSize(17, 17));
    EXPECT_EQ(area->documentView()->cursor().hotSpot(), QPoint(8, 8));
}

TEST_F(CoursewareAreaTest, AnEraserClearsMarksButNeverThePage)
{
    send("12", QJsonObject{{"boardWidth", 800}, {"boardHeight", 600}});
    area->coursewareImageV()->setImage(solid(QColor(255, 0, 0)));
    send("01", strokeParam("100,100,0|300,100,0|", 12));
    const QPoint mark(200, 100);
    EXPECT_EQ(area->documentView()->grab().toImage().pixelColor(mark), QColor(Qt::black));
    // The cursor follows the pen: our eraser picture while drawing is
    // allowed, the arrow otherwise.
    pen.setEraserPen();
    pen.setAuthDraw(false);
    area->updateCursorImage();
    EXPECT_EQ(area->documentView()->cursor().shape(), Qt::ArrowCursor);
    pen.setAuthDraw(true);
    area->updateCursorImage();
    EXPECT_EQ(area->documentView()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(area->documentView()->cursor().pixmap().size(), QSize(17, 17));
    canvas()->setUserInteractionEnabled(true);
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(150, 60));
    QTest::mouseMove(canvas(), QPoint(180, 80));
    QTest::mouseMove(canvas(), QPoint(200, 100));
    QTest::mouseMove(canvas(), QPoint(220, 120));
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(250, 140));
    const QImage shown = area->documentView()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(mark), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(120, 100), QColor(Qt::black));
    EXPECT_TRUE(canvas()->isContentUpdate());

    // Saving a courseware board keeps its shapes and a thumbnail of the page.
    KoCoursewareInfoPtr courseware = KoCoursewareInfo::coursewareInfoWith("cw", "分数");
    courseware->coursewarePages = pagesOf("cw", 2);
    courseware->selectedPageNumber(1);
    board->setCoursewareInfo(courseware);
    area->saveCurrentBlanBoardStatus();
    EXPECT_EQ(board->shapeModels().size(), 2);
    EXPECT_EQ(courseware->coursewarePages[1]->thumbnailImage().size(), QSize(800, 600));
}


// Points spread over the whole board, the costliest stroke to draw per point.
QString scatteredPoints(int count, int seed = 0)
{
    QByteArray text;
    for (qint64 i = seed; i < seed + count; ++i)
        KQBaseShape::appendPointText(text, (i * 7919) % 2120, (i * 104729) % 1000, i - seed);
    return QString::fromLatin1(text);
}

// Heavy peer commands: the board's work on them is bounded, done off the main
// thread and dropped by what replaces it, so later commands run and show at
// once. The ceilings are far above what a loaded machine needs and far below
// what the unbounded work took (minutes).
TEST_F(CoursewareAreaTest, HeavyBoardCommandsNeverHoldTheMainThreadOrLaterCommands)
{
    const QString roomState = [] {
        QJsonArray shapes;
        for (int i = 0; i < 4100; ++i)
            shapes.append(strokeParam(scatteredPoints(100, i), 3));
        return json({{"boardId", "board1"}, {"boardWidth", 2120}, {"boardHeight", 1000},
                     {"drawData", QString::fromUtf8(QJsonDocument(shapes).toJson(QJsonDocument::Compact))}});
    }();
    QStringList words;
    for (int i = 0; i < 400; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    const QString note = json({{"drawMode", "05"}, {"color", "(0,0,0)"}, {"size", 16384},
                               {"text", words.join(' ')}, {"points", "10,10,0|40,40,1|"}});
    struct Row {
        const char *name;
        QList<QPair<QString, QString>> commands;
        bool leftThirdPainted;
    };
    const QList<Row> rows = {
        {"a 1.7 KB note of size 16384", {{"01", note}}, true},
        {"a scattered 20,000-point stroke, then a size change",
         {{"01", strokeParam(scatteredPoints(20000), 3)}, {"12", json({{"boardWidth", 1800}, {"boardHeight", 900}})}},
         true},
        {"a room state of 4,100 scattered shapes, then a clear", {{"14", roomState}, {"08", json({{"time", 0}})}}, false},
        {"a 100,000-point stroke", {{"01", strokeParam(scatteredPoints(100000).replace(u'7', u'1'), 3)}}, true},
    };
    const QString after = strokeParam("1500,800,0|1700,850,0|", 20);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        send("12", QJsonObject{{"boardWidth", 2120}, {"boardHeight", 1000}});
        MainThreadProbe probe;
        for (const auto &[code, param] : row.commands)
            area->handleCourseAreaRelatedMessage(envelope(code, param));
        area->handleCourseAreaRelatedMessage(envelope("01", after));
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return !area->hasCommandsWaiting() && !canvas()->hasLayerWork(); }, 20000));
#ifndef VANTIKO_SANITIZED
        // A sanitizer's run time serialises much of what the workers do with
        // the main thread's own work; the check is left to the plain build.
        EXPECT_LT(probe.longestWaitMs(), 2000);
#endif
        // The stroke sent afterwards is shown, above what came before.
        ASSERT_FALSE(canvas()->shapeModels().isEmpty());
        EXPECT_EQ(canvas()->shapeModels().last()->drawMode(), "01");
        const double scale = board->bbScaleFactor();
        EXPECT_EQ(qAlpha(canvas()->layer().pixel(QPoint(1600 * scale, 825 * scale) - canvas()->layerRect().topLeft())), 255);
        for (const auto &shape : canvas()->shapeModels()) {
            if (shape->kind() == KQBaseShape::Kind::Words)
                EXPECT_LE(std::static_pointer_cast<KQCommentWords>(shape)->font().pixelSize(), canvas()->height());
        }
        // What the commands drew is shown too (the note's glyphs run far past
        // its narrow box), or was cleared.
        const QImage left = canvas()->layer().copy(0, 0, canvas()->layer().width() / 3, canvas()->layer().height());
        bool painted = false;
        for (int y = 0; y < left.height() && !painted; ++y)
            for (int x = 0; x < left.width() && !painted; ++x)
                painted = qAlpha(left.pixel(x, y)) > 0;
        EXPECT_EQ(painted, row.leftThirdPainted);
        send("08", json({{"time", 0}}));
    }
}


// Pixels of the colour in the area as it is shown.
int shownPixels(QWidget *viewport, const QColor &color)
{
    const QImage shown = viewport->grab().toImage();
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            count += shown.pixelColor(x, y) == color;
    }
    return count;
}

// A board that many commands filled with heavy drawing (each command cut to
// what one may draw), then redrawn whole: the board holds no more received
// drawing than one command may cause, so a stroke received afterwards shows
// soon. The ceiling is far above what a loaded machine needs; how soon it
// shows on an idle one is a benchmark's figure.
TEST_F(CoursewareAreaTest, AStrokeAfterARedrawOfAHeavyBoardShowsSoon)
{
    constexpr int kShowsWithinMs = 30000;
    // Scattered over a board taller than one layer covers.
    const auto heavyStroke = [](int seed) {
        QByteArray text;
        for (qint64 i = seed; i < seed + 10000; ++i)
            KQBaseShape::appendPointText(text, (i * 7919) % 1000, (i * 104729) % 12000, 0);
        return strokeParam(QString::fromLatin1(text), 3);
    };
    const auto runAll = [&](int timeoutMs) {
        QCoreApplication::processEvents();
        return waitUntil([&] { return !area->hasCommandsWaiting() && !canvas()->hasLayerWork(); }, timeoutMs);
    };
    const QColor ink(12, 34, 56);
    struct Row {
        const char *what;
        std::function<void()> redraw;
    };
    const QList<Row> rows = {
        {"a size change",
         [&] {
             area->handleCourseAreaRelatedMessage(envelope("12", json({{"boardWidth", 1000}, {"boardHeight", 11000}})));
         }},
        {"a window resized to a smaller scale",
         [&] {
             area->setAvailableWidthProvider([] { return 900.0; });
             area->resize(1000, 800);
         }},
        {"a scroll past the layer",
         [&] { area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum()); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        area->setAvailableWidthProvider([] { return 1060.0; });
        area->resize(1060, 840);
        area->handleCourseAreaRelatedMessage(envelope("08", json({{"time", 0}})));
        area->handleCourseAreaRelatedMessage(envelope("12", json({{"boardWidth", 1000}, {"boardHeight", 12000}})));
        for (int i = 0; i < 20; ++i)
            area->handleCourseAreaRelatedMessage(envelope("01", heavyStroke(i * 10000)));
        ASSERT_TRUE(runAll(300000));
        area->viewport()->grab();
        // What a whole redraw draws.
        DrawingBudget::Work held;
        for (const auto &shape : canvas()->shapeModels())
            held += shape->drawingWork();
        ASSERT_TRUE(DrawingBudget::isWithinBudget(held)) << held.points << " points, length " << held.strokedLength;

        row.redraw();
        area->viewport()->grab(); // a scroll past the layer is seen when painted
        // Where the board is shown now, in board units.
        const double scale = board->bbScaleFactor();
        const int top = int(area->verticalScrollBar()->value() / scale) + 100;
        area->handleCourseAreaRelatedMessage(envelope(
            "01", json({{"drawMode", "01"}, {"color", "(12,34,56)"}, {"lineWidth", 12},
                        {"points", QStringLiteral("100,%1,0|300,%2,0|").arg(top).arg(top + 50)}})));
        EXPECT_TRUE(waitUntil([&] { return shownPixels(area->viewport(), ink) >= 10; }, kShowsWithinMs));
        ASSERT_TRUE(runAll(300000));
    }
}

// The area that drawing a drawn shape covers, worked out apart from
// DrawingBudget from its geometry in view pixels: a stroke's segments and a
// box's outline their length times the width, a note a square of its font
// size per character, each piece no larger than the largest layer.
double coveredArea(KQBaseShape &shape)
{
    const auto piece = [](double area) { return std::min(area, double(KQBlankCommentView::kMaxLayerPixels)); };
    if (shape.kind() == KQBaseShape::Kind::Words) {
        auto &note = static_cast<KQCommentWords &>(shape);
        const double font = note.font().pixelSize();
        return piece(note.text().size() * font * font);
    }
    auto &path = static_cast<KQCommentPath &>(shape);
    const double width = std::max(1.0, path.scalePenSize());
    if (shape.kind() == KQBaseShape::Kind::Rect) {
        const QRectF box = static_cast<KQCommentRect &>(shape).scaleRect();
        return piece(2 * (std::abs(box.width()) + std::abs(box.height())) * width);
    }
    const QList<QPointF> &p = path.viewPoints();
    double area = 0;
    for (qsizetype i = 1; i < p.size(); ++i)
        area += piece(QLineF(p[i - 1], p[i]).length() * width);
    return area;
}

// Wide strokes, wide boxes and ellipses and large notes, each received as
// commands cut to what one may draw: what the board keeps covers no more than
// the budget allows, and a stroke received afterwards shows soon, also after
// a size change ("12") has the board redrawn whole.
TEST_F(CoursewareAreaTest, WideShapesAreDrawingWorkAndTheNextStrokeShowsSoon)
{
    // Far above the second it takes on an idle machine, for a loaded one;
    // drawing them whole takes minutes.
    constexpr int kShowsWithinMs = 20000;
    const auto scattered = [](int count, int seed) {
        QByteArray text;
        for (qint64 i = seed; i < seed + count; ++i)
            KQBaseShape::appendPointText(text, (i * 7919) % 1000, (i * 104729) % 800, 0);
        return QString::fromLatin1(text);
    };
    const auto shape = [](const char *mode, const QString &points, int width) {
        return json({{"drawMode", mode}, {"color", "(1,2,3)"}, {"lineWidth", width}, {"size", width},
                     {"text", QString(2000, u'宽')}, {"points", points}});
    };
    struct Row {
        const char *what;
        const char *code;
        QStringList params;
    };
    QList<Row> rows = {{"a stroke of 10,000 points at width 16384", "01", {shape("01", scattered(10000, 0), 16384)}},
                       {"strokes of 3,000 points at width 4000", "01", {}},
                       {"boxes at width 16384", "03", {}},
                       {"ellipses at width 4000", "04", {}},
                       {"notes of 2,000 characters at the largest size", "05", {}}};
    for (int i = 0; i < 5; ++i)
        rows[1].params << shape("01", scattered(3000, i * 3000), 4000);
    for (int i = 0; i < 1500; ++i) {
        rows[2].params << shape("03", scattered(2, i), 16384);
        rows[3].params << shape("04", scattered(2, i), 4000);
    }
    for (int i = 0; i < 20; ++i)
        rows[4].params << shape("05", scattered(2, i), 16384);
    const auto runAll = [&](int timeoutMs) {
        QCoreApplication::processEvents();
        return waitUntil([&] { return !area->hasCommandsWaiting() && !canvas()->hasLayerWork(); }, timeoutMs);
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        area->handleCourseAreaRelatedMessage(envelope("08", json({{"time", 0}})));
        area->handleCourseAreaRelatedMessage(envelope("12", json({{"boardWidth", 1000}, {"boardHeight", 800}})));
        ASSERT_TRUE(runAll(kWaitTimeoutMs));
        for (const QString &param : row.params)
            area->handleCourseAreaRelatedMessage(envelope(row.code, param));

        for (const bool resized : {false, true}) {
            if (resized)
                area->handleCourseAreaRelatedMessage(envelope("12", json({{"boardWidth", 1000}, {"boardHeight", 900}})));
            const QColor ink = resized ? QColor(65, 43, 21) : QColor(12, 34, 56);
            area->handleCourseAreaRelatedMessage(envelope(
                "01", json({{"drawMode", "01"}, {"color", QStringLiteral("(%1,%2,%3)").arg(ink.red()).arg(ink.green()).arg(ink.blue())},
                            {"lineWidth", 12}, {"points", "500,200,0|500,250,0|"}})));
            EXPECT_TRUE(waitUntil([&] { return shownPixels(area->viewport(), ink) >= 10; }, kShowsWithinMs))
                << (resized ? "after the size change" : "after the shapes");
            ASSERT_TRUE(runAll(300000));
        }
        // What the board keeps, its geometry built by the drawing.
        double covered = 0;
        for (const auto &kept : canvas()->shapeModels())
            covered += coveredArea(*kept);
        EXPECT_LE(covered, DrawingBudget::kCoveredArea) << canvas()->shapeModels().size() << " shapes kept";
    }
}

// A size that is missing, not a number, not finite or below one unit leaves
// the board's size as it is; the rest of the command applies, and the
// student's strokes still show.
TEST_F(CoursewareAreaTest, ABoardCommandWithoutUsableSizesKeepsTheBoardsSize)
{
    pen.setPointsPen();
    pen.setLineWidth(6);
    struct Row {
        const char *code;
        QString param;
    };
    const QList<Row> rows = {
        {"12", R"({"drawData":7})"},
        {"12", R"({"boardWidth":"abc","boardHeight":null})"},
        {"12", R"({"boardWidth":0,"boardHeight":-5})"},
        {"12", R"({"boardWidth":0.5,"boardHeight":true})"},
        {"12", R"({"boardWidth":"1e999","boardHeight":[700]})"},
        {"14", R"({})"},
        {"14", R"({"boardId":"board0","openDocFlag":true,"coursewareId":"cw"})"},
        {"11", R"({"boardWidth":{}})"},
        {"10", R"({"courseId":"other","pageNum":0})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code + std::string(" ") + row.param.toStdString());
        send("12", QJsonObject{{"boardWidth", 800}, {"boardHeight", 600}});
        const QRect before = document();
        send(row.code, row.param);
        EXPECT_EQ(document(), before);
        EXPECT_EQ(board->boardWidth(), 800);
        EXPECT_EQ(board->boardHeight(), 600);

        QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(100, 300));
        QTest::mouseMove(canvas(), QPoint(200, 300));
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(300, 300));
        ASSERT_FALSE(canvas()->shapeModels().isEmpty());
        const QImage shown = canvas()->grab().toImage();
        const QColor ink = canvas()->shapeModels().last()->rgb_color();
        for (const int x : {120, 200, 280})
            EXPECT_EQ(shown.pixelColor(x, 300), ink) << x;
        send("08", json({{"time", 0}}));
    }
    // The rest of a room state without sizes applies: it names no
    // courseware board, so the page is hidden.
    send("14", QStringLiteral("{}"));
    EXPECT_FALSE(area->coursewareImageV()->isVisible());
}

// A command whose parameters are not JSON changes nothing: the board keeps
// its size and shapes, and the student's strokes still draw.
TEST_F(CoursewareAreaTest, ACommandWhoseParametersAreNotJsonChangesNothing)
{
    send("12", QJsonObject{{"boardWidth", 800}, {"boardHeight", 600}});
    send("01", strokeParam("10,10,0|200,10,0|"));
    const QRect before = document();
    for (const char *code : {"01", "10", "11", "12", "35"})
        send(code, QStringLiteral("{\"boardWidth\":"));
    EXPECT_EQ(document(), before);
    EXPECT_EQ(board->whiteBoardWidth(), 800);
    EXPECT_EQ(canvas()->shapeModels().size(), 1);

    pen.setPointsPen();
    pen.setLineWidth(6);
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseMove(canvas(), QPoint(200, 300));
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(300, 300));
    settle();
    ASSERT_EQ(canvas()->shapeModels().size(), 2);
    const QColor ink = canvas()->shapeModels().last()->rgb_color();
    const QImage shown = canvas()->grab().toImage();
    for (const int x : {120, 200, 280})
        EXPECT_EQ(shown.pixelColor(x, 300), ink) << x;

    // Nor does one that arrives while a room state's shapes are parsed.
    const QJsonArray drawData{strokeParam("0,0,0|100,100,0|"), strokeParam("0,100,0|100,0,0|")};
    area->handleCourseAreaRelatedMessage(
        envelope("14", json({{"boardId", "board1"}, {"boardWidth", 800}, {"boardHeight", 600},
                             {"drawData", QString::fromUtf8(QJsonDocument(drawData).toJson(QJsonDocument::Compact))}})));
    area->handleCourseAreaRelatedMessage(envelope("10", QStringLiteral("{\"pageNum\":")));
    settle();
    EXPECT_EQ(canvas()->shapeModels().size(), 2);
}

} // namespace

// A closed courseware's page list or picture that answers afterwards shows
// nothing: the close ends what it closed.
TEST_F(CoursewareAreaTest, AClosedCoursewaresLateAnswersShowNothing)
{
    const QJsonObject closeSize{{"boardWidth", 1000}, {"boardHeight", 600}};
    // The list answers after the close.
    send("14", QJsonObject{{"boardId", "board0"}, {"openDocFlag", true}, {"boardWidth", 1000},
                           {"boardHeight", 700}, {"coursewareId", "a"}, {"pageNum", 0}});
    ASSERT_EQ(pages->requests.size(), 1);
    send("11", closeSize);
    pages->requests[0].done(pagesOf("a", 2));
    EXPECT_TRUE(board->coursewareList().isEmpty());
    EXPECT_TRUE(board->currentDocID().isEmpty());
    EXPECT_TRUE(images->loads.isEmpty());

    // The picture answers after the close.
    send("14", QJsonObject{{"boardId", "board0"}, {"openDocFlag", true}, {"boardWidth", 1000},
                           {"boardHeight", 700}, {"coursewareId", "b"}, {"pageNum", 0}});
    ASSERT_EQ(pages->requests.size(), 2);
    pages->requests[1].done(pagesOf("b", 2));
    ASSERT_EQ(images->loads.size(), 1);
    send("11", closeSize);
    images->loads[0].done(solid(Qt::red), true);
    EXPECT_TRUE(area->coursewareImageV()->image().isNull());
    EXPECT_EQ(loads(), 0);
}
