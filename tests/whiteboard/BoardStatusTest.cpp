/*
 * Tests KQBlankBoardStatus, the whiteboard state that is built from the screen size or a
 * courseware and serialised into room commands. For each test the fixture replaces three shared
 * inputs: screen geometry (the fixture's screen, 1440 by 900 unless a test resets it), the pen
 * model and the room info. The room's clock reads nowNs, and TearDown clears all three again.
 * Helpers build pages, a courseware with id "cw-1", the student's own stroke, and a peer shape
 * parsed from JSON. The tests cover default and missing-screen sizes, fitting the first page,
 * limits on outside sizes, per-page shapes and snapshots, a courseware with no selected page, and
 * the draw data.
 */
#include "courses/KoUserAgroaInfo.h"
#include "whiteboard/KQBlankBoardStatus.h"
#include "whiteboard/KQCommentModelFilter.h"
#include "whiteboard/KQCommentPath.h"
#include "whiteboard/KoPenModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Nanoseconds per millisecond, so nowNs starts at 5000 ms, which is 5e9 ns.
constexpr qint64 kMs = 1000000;

QJsonObject objectOf(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

KoCoursewarePageInfoPtr page(double width, double height, const QString &url = QString())
{
    auto info = std::make_shared<KoCoursewarePageInfo>();
    info->width = width;
    info->height = height;
    info->imageUrl = url;
    return info;
}

KoCoursewareInfoPtr courseware(QList<KoCoursewarePageInfoPtr> pages)
{
    KoCoursewareInfoPtr info = KoCoursewareInfo::coursewareInfoWith("cw-1", "分数");
    info->coursewarePages = std::move(pages);
    return info;
}

// Made through selfDrawShape, which gives the shape the student's own flag. liveShapeInfo runs
// after every setter.
std::shared_ptr<KQBaseShape> ownStroke(const QString &points)
{
    auto shape = KQBaseShape::selfDrawShape<KQCommentPath>();
    shape->setDrawMode("01");
    shape->setColor("(255,0,0)");
    shape->setLineWidth(3);
    shape->setPoints(points);
    shape->liveShapeInfo(1.0);
    return shape;
}

std::shared_ptr<KQBaseShape> peerShape(bool claimsToBeOwn)
{
    // Only the fields a drawn line needs. With claimsToBeOwn the JSON also asserts
    // isSelfDrawShape, which a later test expects to be ignored.
    QJsonObject info{{"drawMode", "01"}, {"points", "1,1,1|"}, {"lineWidth", 2}};
    if (claimsToBeOwn)
        info.insert("isSelfDrawShape", true);
    return KQCommentModelFilter::drawActionshapeInfoDic(info, 1.0);
}

class BoardStatusTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda reads screen when it is called, so a test can reset it before constructing a
        // board.
        KQBlankBoardStatus::setScreenGeometryProvider([this] { return screen; });
        KoPenModel::setSharedForTests(&pen);
        KoUserAgroaInfo::setSharedForTests(&room);
    }
    void TearDown() override
    {
        // Cleared so no provider keeps referring to a destroyed fixture.
        KQBlankBoardStatus::setScreenGeometryProvider({});
        KoPenModel::setSharedForTests(nullptr);
        KoUserAgroaInfo::setSharedForTests(nullptr);
    }

    std::optional<QRectF> screen = QRectF(0, 0, 1440, 900);
    KoPenModel pen;
    qint64 nowNs = 5000 * kMs;
    // Declared after nowNs so that its clock reads an initialised member. Changing nowNs changes
    // the time the room reports.
    KoUserAgroaInfo room{[this] { return nowNs; }};
};

TEST_F(BoardStatusTest, NewBoardFillsTheScreenLessTheColumnsAndItsRoomStateReadsBackWithItsTypes)
{
    KQBlankBoardStatus board;
    // 1440 minus 380 gives 1060 in width, and 900 minus 60 gives 840 in height.
    EXPECT_EQ(board.whiteBoardWidth(), 1060);
    EXPECT_EQ(board.whiteBoardHeight(), 840);
    EXPECT_EQ(board.boardWidth(), 1060);
    EXPECT_EQ(board.boardHeight(), 840);
    EXPECT_EQ(board.bbScaleFactor(), 1);
    EXPECT_TRUE(board.shapeModels().isEmpty());

    pen.setAuthDraw(true);
    room.correctTimeWith(8031);
    // The envelope carries methodparam as a JSON string, so it is parsed a second time below.
    const QJsonObject envelope = objectOf(board.currentBlankBoardInfoJson());
    EXPECT_EQ(envelope.value("methodtype"), QJsonValue("14"));
    EXPECT_EQ(envelope.value("scaling"), QJsonValue(""));
    ASSERT_TRUE(envelope.value("methodparam").isString());
    const QJsonObject param = objectOf(envelope.value("methodparam").toString());
    const QJsonObject expected{
        {"WhiteBoardWidth", "1060"}, {"WhiteBoardHeight", "840"}, {"boardWidth", "1060"}, {"boardHeight", "840"},
        {"authDraw", true},          {"openDocFlag", false},     {"boardId", "board1"},  {"coursewareId", ""},
        {"pageNum", 0},              {"imgWidth", "1060"},       {"imgHeight", "840"},   {"imgUrl", ""},
        {"time", 8031},              {"drawData", ""},
    };
    EXPECT_EQ(param.keys(), expected.keys());
    for (const QString &key : expected.keys()) {
        SCOPED_TRACE(key.toStdString());
        // The type is checked on its own, so a size sent as a number instead of a string like
        // "1060" fails with a clear message.
        EXPECT_EQ(param.value(key).type(), expected.value(key).type());
        EXPECT_EQ(param.value(key), expected.value(key));
    }

    pen.setAuthDraw(false);
    // toBool(true) defaults to true, so a missing authDraw key fails as well.
    EXPECT_FALSE(objectOf(objectOf(board.currentBlankBoardInfoJson()).value("methodparam").toString())
                     .value("authDraw")
                     .toBool(true))
        << "the pen grant is read when the command is built";
    EXPECT_EQ(board.flipCoursePageInfoJson(), "") << "a plain board has no pages to flip";
}

TEST_F(BoardStatusTest, NoScreenGivesNegativeSizesReadAsTheFloors)
{
    screen.reset();
    KQBlankBoardStatus board;
    // With no screen, 0 - 380 = -380 and 0 - 60 = -60. The numeric getters read the floors 0.1 and
    // 0.0001, while the strings keep the negative values.
    EXPECT_EQ(board.whiteBoardWidth(), -380);
    EXPECT_EQ(board.boardWidth(), 0.1);
    EXPECT_EQ(board.boardHeight(), 0.0001);
    EXPECT_EQ(board.boardWidthStr(), "-380");
    EXPECT_EQ(board.boardHeightStr(), "-60");
    EXPECT_EQ(board.whiteBoardHeightStr(), "-60");

    // After clearing, the width string reads "0" while the numeric getter still gives its floor.
    board.clearBoardSzie();
    EXPECT_EQ(board.boardWidth(), 0.1);
    EXPECT_EQ(board.boardWidthStr(), "0");

    auto audience = KQBlankBoardStatus::audinceblankBoard();
    EXPECT_EQ(audience->boardWidth(), 0.1);
    EXPECT_EQ(audience->boardHeight(), 0.0001);
    EXPECT_EQ(audience->whiteBoardWidthStr(), "0");
}

TEST_F(BoardStatusTest, CoursewareBoardFitsItsFirstPageToTheWhiteboardWidth)
{
    struct Case {
        double pageWidth;
        double pageHeight;
        double boardWidth;
        double boardHeight;
    };
    const double nan = std::nan("");
    // 2000 by 1000 is scaled to 1060 wide, giving 1000 * 1060 / 2000 = 530. Narrower pages keep
    // their size. A zero width reads as the 0.1 floor, and a NaN width gives 1060 by 0.0001. 1e300
    // square gives 1060 square, and 4000 by 1e6 would be 265000 high but is capped at
    // kLargestBoardSize.
    const Case cases[] = {
        {2000, 1000, 1060, 530},
        {800, 600, 800, 600},
        {1060, 1500, 1060, 1500},
        {0, 500, 0.1, 500},
        {nan, 500, 1060, 0.0001},
        {1e300, 1e300, 1060, 1060},
        {4000, 1e6, 1060, KQBlankBoardStatus::kLargestBoardSize},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageWidth << " x " << c.pageHeight);
        auto board = KQBlankBoardStatus::blankBoardWithCoursewareInfo(courseware({page(c.pageWidth, c.pageHeight)}));
        EXPECT_DOUBLE_EQ(board->boardWidth(), c.boardWidth);
        EXPECT_DOUBLE_EQ(board->boardHeight(), c.boardHeight);
        EXPECT_EQ(board->whiteBoardWidth(), 1060);
    }
    // A courseware with no pages falls back to the screen-sized board.
    auto empty = KQBlankBoardStatus::blankBoardWithCoursewareInfo(courseware({}));
    EXPECT_EQ(empty->boardWidth(), 1060);
    EXPECT_EQ(empty->boardHeight(), 840);
}

TEST_F(BoardStatusTest, SizesFromOutsideStayFiniteAndWithinTheLargestBoard)
{
    struct Case {
        const char *what;
        double given;
        double stored;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // NaN, both infinities, negatives and non-numeric text all store 0, and 1e300 stores 16384.
    // The size strings are rounded, so 1060.4 reads "1060".
    const Case cases[] = {
        {"ordinary", 1060.4, 1060.4},
        {"NaN", std::nan(""), 0},
        {"infinity", inf, 0},
        {"minus infinity", -inf, 0},
        {"huge", 1e300, 16384},
        {"negative", -5, 0},
        {"text that is no number", JsonValue::toDouble(QJsonValue("abc")), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KQBlankBoardStatus board;
        board.setBoardWidth(c.given);
        board.setBoardHeight(c.given);
        EXPECT_EQ(board.boardWidthStr().toDouble(), std::round(c.stored));
        EXPECT_EQ(board.boardHeightStr().toDouble(), std::round(c.stored));
        board.setWhiteBoardWidth(c.given);
        EXPECT_EQ(board.whiteBoardWidth(), c.stored);
        // A stored 0 reads back as the 0.1 floor.
        EXPECT_EQ(board.boardWidth(), c.stored > 0 ? c.stored : 0.1);
    }
}

TEST_F(BoardStatusTest, CoursewareBoardKeepsShapesAndSnapshotInTheSelectedPage)
{
    auto info = courseware({page(2000, 1000, "http://files/p0.png"), page(1000, 700, "http://files/p1.png")});
    // The board is built before a page is selected, so its size comes from the first page, 2000 by
    // 1000, which gives 1060 by 530.
    auto board = KQBlankBoardStatus::blankBoardWithCoursewareInfo(info);
    info->selectedPageNumber(1);

    const KQBlankBoardStatus::ShapeList shapes{ownStroke("1,2,3|"), peerShape(false)};
    // Shapes go to the selected page 1, not to page 0 or the board.
    board->setShapeModels(shapes);
    EXPECT_EQ(info->coursewarePages[1]->shapeModels, shapes);
    EXPECT_TRUE(info->coursewarePages[0]->shapeModels.isEmpty());
    EXPECT_EQ(board->shapeModels(), shapes);

    QImage snapshot(4, 4, QImage::Format_ARGB32);
    snapshot.fill(Qt::red);
    // The snapshot becomes the selected page's thumbnail, and the board's own snapshot stays null.
    board->setBlankBoardSnapshot(snapshot);
    EXPECT_EQ(info->coursewarePages[1]->thumbnailImage(), snapshot);
    EXPECT_TRUE(board->blankBoardSnapshot().isNull());

    info->selectedPageNumber(0);
    // Each page keeps its own shapes, so selecting page 0 shows none.
    EXPECT_TRUE(board->shapeModels().isEmpty()) << "another page, its own shapes";

    room.correctTimeWith(1200);
    info->selectedPageNumber(1);
    const QJsonObject state = objectOf(objectOf(board->currentBlankBoardInfoJson()).value("methodparam").toString());
    EXPECT_EQ(state.value("openDocFlag"), QJsonValue(true));
    // A courseware board is "board0", whereas the plain board above is "board1".
    EXPECT_EQ(state.value("boardId"), QJsonValue("board0"));
    EXPECT_EQ(state.value("coursewareId"), QJsonValue("cw-1"));
    EXPECT_EQ(state.value("pageNum"), QJsonValue(1));
    // The image size is that of page 1, 1000 by 700, while the board keeps the 1060 by 530 fitted
    // from page 0.
    EXPECT_EQ(state.value("imgWidth"), QJsonValue("1000"));
    EXPECT_EQ(state.value("imgHeight"), QJsonValue("700"));
    EXPECT_EQ(state.value("imgUrl"), QJsonValue("http://files/p1.png"));
    EXPECT_EQ(state.value("boardWidth"), QJsonValue("1060"));
    EXPECT_EQ(state.value("boardHeight"), QJsonValue("530"));

    const QJsonObject flipEnvelope = objectOf(board->flipCoursePageInfoJson());
    EXPECT_EQ(flipEnvelope.value("methodtype"), QJsonValue("10"));
    const QJsonObject flip = objectOf(flipEnvelope.value("methodparam").toString());
    const QJsonObject expected{{"boardWidth", "1060"}, {"boardHeight", "530"}, {"boardId", ""},
                               {"coursewareId", "cw-1"}, {"pageNum", 1}, {"time", 1200},
                               {"drawData", state.value("drawData")}};
    // The flip sends an empty boardId and the same drawData as the state command.
    EXPECT_EQ(flip, expected) << "the page flip names the courseware under \"coursewareId\"";
}

TEST_F(BoardStatusTest, CoursewareWithoutSelectedPageSendsNoImage)
{
    auto board = KQBlankBoardStatus::blankBoardWithCoursewareInfo(courseware({page(800, 600, "http://files/p0.png")}));
    // With no page selected, the shapes stay on the board itself.
    board->setShapeModels({ownStroke("5,5,5|")});
    EXPECT_EQ(board->shapeModels().size(), 1) << "kept on the board itself";
    const QJsonObject state = objectOf(objectOf(board->currentBlankBoardInfoJson()).value("methodparam").toString());
    EXPECT_EQ(state.value("imgUrl"), QJsonValue(""));
    EXPECT_EQ(state.value("imgWidth"), QJsonValue("0"));
    EXPECT_EQ(state.value("imgHeight"), QJsonValue("0"));
    // Without a selected page there is no image, the sizes read "0", and pageNum is -1.
    EXPECT_EQ(state.value("pageNum"), QJsonValue(-1));
}

TEST_F(BoardStatusTest, DrawDataHoldsOnlyTheStudentsOwnShapesInOrder)
{
    KQBlankBoardStatus board;
    // No shapes give an empty string, but shapes with none of the student's own give "[]".
    EXPECT_EQ(board.shapeStrings(), "") << "no shapes";

    board.setShapeModels({peerShape(false), peerShape(true)});
    // The isSelfDrawShape key in the peer's JSON does not make it the student's own.
    EXPECT_EQ(board.shapeStrings(), "[]") << "a peer cannot make its shape the student's own";

    auto first = ownStroke("1,2,3|");
    auto second = ownStroke("4,5,6|7,8,9|");
    board.setShapeModels({first, peerShape(true), second});
    // drawData is an array of JSON strings, one per own shape, in the order they were set, with
    // the peer shape left out.
    const QJsonArray drawData = QJsonDocument::fromJson(board.shapeStrings().toUtf8()).array();
    ASSERT_EQ(drawData.size(), 2);
    EXPECT_EQ(objectOf(drawData[0].toString()).value("points").toString(), "1,2,3|");
    EXPECT_EQ(objectOf(drawData[1].toString()).value("points").toString(), "4,5,6|7,8,9|");
    // The test expects the stroke's own points to read empty after serialising, while the draw
    // data still carries them.
    EXPECT_EQ(first->points(), "") << "stored once";
    // Serialising twice gives the same string.
    EXPECT_EQ(board.shapeStrings(), board.shapeStrings());

    const auto parsedBack = KQCommentModelFilter::blanKBoardWithShapsJsonData(board.shapeStrings(), 1.0);
    ASSERT_TRUE(parsedBack && parsedBack->size() == 2);
    // Shapes parsed back from draw data are not marked as the student's own.
    EXPECT_FALSE(parsedBack->first()->isSelfDrawShape());
}

} // namespace
