/*
 * Exercises the two courseware views through real widgets and simulated mouse clicks. One is the
 * row of blank-board tabs with its add button; the other is the courseware list, with section
 * headers, page cells, hover and scrolling. A Classroom object is the delegate for both: it
 * records each callback as a word in log and keeps the last board handed to it in shown.
 * Expectations compare exact rectangles, so the layout sizes appear as literal sums. Tabs are 100
 * wide and 3 apart, headers 30 high, cells 100 high and 5 apart, and each section is followed by
 * 10. The last tests check that views added to a classroom window start hidden and empty, and save
 * a picture of both views together.
 */
#include "TestSupport.h"

#include "classroom/courseware/KOBlankBoardItem.h"
#include "classroom/courseware/KoAddBlankBoardHeaderView.h"
#include "classroom/courseware/KoAddBlankBoardHeaderViewDelegate.h"
#include "classroom/courseware/KoCoursewareItem.h"
#include "classroom/courseware/KoCoursewareListView.h"
#include "classroom/courseware/KoCoursewareListViewDelegate.h"
#include "classroom/courseware/KoCoursewareSectionHeader.h"
#include "classroom/courseware/KoCoursewareViews.h"
#include "ui/KoCreatable.h"
#include "ui/ViewLayout.h"
#include "whiteboard/KQBlankBoardStatus.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include "CoursewareTestSupport.h"

namespace {

// The classroom as the views tell it.
class Classroom : public KoAddBlankBoardHeaderViewDelegate, public KoCoursewareListViewDelegate
{
public:
    // With false, a click on the selected tab reports nothing; with true, the same click hands
    // that tab's board on again.
    bool showsCourseware = false;
    QStringList log;
    // Last board handed on through either delegate; it becomes null when the last tab closes.
    std::shared_ptr<KQBlankBoardStatus> shown;

    bool currentBlankBoardIsCourseware() override { return showsCourseware; }
    void currentBlankBoardShouldSaveStatus() override { log.append(QStringLiteral("save")); }
    void addBlankBoardHeaderView(KoAddBlankBoardHeaderView *, const std::shared_ptr<KQBlankBoardStatus> &status) override
    {
        shown = status;
        // A null board is logged as "nil"; closing the last tab logs it before "none".
        log.append(status ? QStringLiteral("board") : QStringLiteral("nil"));
    }
    void addBlankBoardHeaderViewHasNoBlanBoard(KoAddBlankBoardHeaderView *) override { log.append(QStringLiteral("none")); }
    void didSelectBlankBoard(KoCoursewareListView *, const std::shared_ptr<KQBlankBoardStatus> &status) override
    {
        shown = status;
        log.append(QStringLiteral("select ") + (status ? status->coursewareInfo()->coursewareName : QStringLiteral("nil")));
    }
    void didRemoveBlankBoard(KoCoursewareListView *, const std::shared_ptr<KQBlankBoardStatus> &) override
    {
        log.append(QStringLiteral("remove"));
    }
};


// Geometry of each tab in row order, so a whole layout can be compared in one expectation.
QList<QRect> framesOf(const QList<KOBlankBoardItem *> &items)
{
    QList<QRect> frames;
    for (KOBlankBoardItem *item : items)
        frames.append(item->geometry());
    return frames;
}

class BlankBoardRow : public testing::Test
{
protected:
    void SetUp() override
    {
        row.reset(create<KoAddBlankBoardHeaderView>());
        // Zero duration lets each test read final frames right after a click.
        row->setAnimationDuration(0);
        row->setDelegate(&classroom);
        row->resize(400, 40);
        row->show();
    }

    Classroom classroom;
    std::unique_ptr<KoAddBlankBoardHeaderView> row;
};

TEST_F(BlankBoardRow, AddButtonClicksMakeTabsSideBySideEachWithItsOwnBoard)
{
    EXPECT_EQ(row->addBtn()->geometry(), QRect(0, 0, 100, 40));
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(row->addBtn(), Qt::LeftButton);
    const QList<KOBlankBoardItem *> items = row->items();
    ASSERT_EQ(items.size(), 3);
    // Each tab starts 103 after the previous one: 100 of width plus a gap of 3.
    EXPECT_EQ(framesOf(items), (QList<QRect>{{0, 0, 100, 40}, {103, 0, 100, 40}, {206, 0, 100, 40}}));
    // The title may be set either as text or as an attributed title, so either form is accepted.
    EXPECT_EQ(items[2]->text().isEmpty() ? items[2]->attributedTitle()->text : items[2]->text(), QStringLiteral("Board-3"));
    // With three tabs in the row the add button hides.
    EXPECT_TRUE(row->addBtn()->isHidden());
    EXPECT_EQ(classroom.log, (QStringList{"board", "board", "board"}));
    EXPECT_EQ(classroom.shown, items[2]->bbStatus());
    // Each tab carries its own board.
    EXPECT_NE(items[0]->bbStatus(), items[1]->bbStatus());
    EXPECT_TRUE(items[2]->itemSelected());
    EXPECT_FALSE(items[0]->itemSelected());
    // The close button sits in the tab's top-right corner: 100 - 15 = 85.
    EXPECT_EQ(items[0]->closeBtn()->geometry(), QRect(85, 0, 15, 15));

    // Closing board 2 (not selected) tells nothing; its board goes with it.
    classroom.log.clear();
    // A weak pointer, so the test itself does not keep the closed board alive. Its release is
    // awaited with waitUntil rather than checked at once.
    const std::weak_ptr<KQBlankBoardStatus> closedBoard = items[1]->bbStatus();
    QTest::mouseClick(items[1]->closeBtn(), Qt::LeftButton);
    EXPECT_TRUE(classroom.log.isEmpty());
    EXPECT_EQ(framesOf(row->items()), (QList<QRect>{{0, 0, 100, 40}, {103, 0, 100, 40}}));
    // The remaining tabs close up, but the third keeps tag 3; tags are not renumbered.
    EXPECT_EQ(row->items()[1]->tag(), 3);
    EXPECT_FALSE(row->addBtn()->isHidden());
    // The add button takes the next free slot, at 2 × 103 = 206.
    EXPECT_EQ(row->addBtn()->geometry(), QRect(206, 0, 100, 40));
    EXPECT_TRUE(waitUntil([&] { return closedBoard.expired(); }));

    // The next add is board 2 again, between the other two.
    QTest::mouseClick(row->addBtn(), Qt::LeftButton);
    // The freed tag 2 is used again, and the new tab lands between tags 1 and 3 rather than at the
    // end.
    EXPECT_EQ(row->items()[1]->tag(), 2);
    EXPECT_EQ(row->items()[1]->geometry(), QRect(103, 0, 100, 40));
    EXPECT_EQ(row->lastSelectedItem(), row->items()[1]);
}

TEST_F(BlankBoardRow, ClicksOnTabsFollowTheSelectionRulesAndTheLastCloseSaysNoBoard)
{
    QTest::mouseClick(row->addBtn(), Qt::LeftButton);
    KOBlankBoardItem *only = row->items().first();
    classroom.log.clear();
    // Clicked at (40, 30), inside the tab body and away from the close button in the top-right
    // corner.
    QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_TRUE(classroom.log.isEmpty());
    classroom.showsCourseware = true;
    QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(classroom.log, QStringList{"board"});

    classroom.log.clear();
    QTest::mouseClick(only->closeBtn(), Qt::LeftButton);
    EXPECT_EQ(classroom.log, (QStringList{"nil", "none"}));
    EXPECT_EQ(classroom.shown, nullptr);
    EXPECT_EQ(row->currentBBCount(), 0);
    // With no tabs left, the add button returns to the origin.
    EXPECT_EQ(row->addBtn()->geometry(), QRect(0, 0, 100, 40));
}

TEST_F(BlankBoardRow, LoweringTheCountHidesTheAddButtonAndTurnedOffTheRowLetsClicksThrough)
{
    QTest::mouseClick(row->addBtn(), Qt::LeftButton);
    // Lowering the allowance to the current count hides the add button; raising it back to 3 shows
    // the button again.
    row->setAvailableBBSCount(1);
    EXPECT_TRUE(row->addBtn()->isHidden());
    EXPECT_EQ(row->currentBBCount(), 1);
    row->setAvailableBBSCount(3);
    EXPECT_FALSE(row->addBtn()->isHidden());

    QWidget window;
    window.resize(400, 100);
    auto *beneath = new PressCounter(&window);
    beneath->setGeometry(0, 0, 400, 100);
    row->setParent(&window);
    row->setGeometry(0, 0, 400, 40);
    window.show();
    // Turned off, the row no longer takes hit tests, so childAt at (150, 20) finds the widget
    // beneath it.
    row->setUserInteractionState(false);
    QWidget *hit = window.childAt(QPoint(150, 20));
    EXPECT_EQ(hit, beneath);
    row->setUserInteractionState(true);
    EXPECT_NE(window.childAt(QPoint(150, 20)), beneath);
    // The row is now a child of window, and Qt deletes children with their parent. Releasing the
    // unique_ptr avoids deleting it twice.
    row.release();
}

class CoursewareList : public testing::Test
{
protected:
    void SetUp() override
    {
        list = std::make_unique<KoCoursewareListView>(QRectF(0, 0, 200, 400));
        list->setDelegate(&classroom);
        list->show();
    }

    Classroom classroom;
    std::unique_ptr<KoCoursewareListView> list;
};

TEST_F(CoursewareList, ShowsHeadersOverTheOpenSectionsCellsAndOpensSectionsByClicks)
{
    // A title with markup checks that headers show their names as plain text.
    list->addNewCourseware(makeCourseware(QStringLiteral("<b>几何</b>"), 3));
    list->addNewCourseware(makeCourseware(QStringLiteral("代数"), 2));
    QCoreApplication::processEvents();
    const QList<KoCoursewareSectionHeader *> headers = list->headers();
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers[0]->geometry(), QRect(0, 0, 200, 30));
    // Adding 代数 opened it and closed 几何, so section 0 is only its 30-high header plus 10, and
    // header 1 starts at 40.
    EXPECT_EQ(headers[1]->geometry(), QRect(0, 40, 200, 30));
    EXPECT_EQ(headers[0]->sectionTitleL()->stringValue(), QStringLiteral("<b>几何</b>"));
    EXPECT_EQ(headers[0]->sectionTitleL()->textFormat(), Qt::PlainText);
    // The title runs from 28 to 168, where the 32-wide delete button begins; 168 + 32 fills the
    // 200 width.
    EXPECT_EQ(headers[0]->sectionTitleL()->geometry(), QRect(28, 5, 140, 20));
    EXPECT_EQ(headers[0]->deleteBtn()->geometry(), QRect(168, 0, 32, 30));
    QList<KoCoursewareItem *> cells = list->visibleItems();
    ASSERT_EQ(cells.size(), 2);
    // The open section's cells follow its header at 40 + 30 = 70, and the next cell starts at 70 +
    // 100 + 5 = 175.
    EXPECT_EQ(cells[0]->geometry(), QRect(0, 70, 200, 100));
    EXPECT_EQ(cells[1]->geometry(), QRect(0, 175, 200, 100));
    EXPECT_EQ(cells[0]->pageL()->stringValue(), QStringLiteral("1"));
    EXPECT_EQ(cells[0]->pageL()->geometry(), QRect(0, 82, 25, 18));
    EXPECT_EQ(cells[0]->coursesareImageView()->geometry(), QRect(30, 5, 158, 90));
    EXPECT_EQ(cells[0]->look(), KoCoursewareItem::Look::Selected);
    // No thumbnail is set, so the non-null image is the placeholder.
    EXPECT_FALSE(cells[0]->coursesareImageView()->image().isNull()); // the placeholder

    // Clicks: a page, then the first header (opens it), then its header again (closes it).
    classroom.log.clear();
    QTest::mouseClick(cells[1], Qt::LeftButton);
    EXPECT_EQ(classroom.log, (QStringList{"save", "select 代数"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->visibleItems()[1]->look(), KoCoursewareItem::Look::Selected);
    EXPECT_EQ(list->visibleItems()[0]->look(), KoCoursewareItem::Look::Normal);

    classroom.log.clear();
    // Clicked at (10, 15), on the left of the header and away from the delete button.
    QTest::mouseClick(list->headers()[0], Qt::LeftButton, {}, QPoint(10, 15));
    EXPECT_EQ(classroom.log, (QStringList{"save", "select <b>几何</b>"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->visibleItems().size(), 3);
    // 30 + 3 × 100 + 2 × 5 + 10 = 350: header 0, three cells with two gaps, then the section's
    // trailing 10.
    EXPECT_EQ(list->headers()[1]->geometry().top(), 30 + 3 * 100 + 2 * 5 + 10);

    classroom.log.clear();
    QTest::mouseClick(list->headers()[0], Qt::LeftButton, {}, QPoint(10, 15));
    // Clicking the open header closes it without telling the delegate anything.
    EXPECT_TRUE(classroom.log.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->visibleItems().isEmpty());

    // The remove button.
    QTest::mouseClick(list->headers()[1]->deleteBtn(), Qt::LeftButton);
    EXPECT_EQ(classroom.log, (QStringList{"remove"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->headers().size(), 1);
}

TEST_F(CoursewareList, HoverIsDecidedByThePointersPlaceAndHeadersStayPinned)
{
    list->addNewCourseware(makeCourseware(QStringLiteral("A"), 6));
    QCoreApplication::processEvents();
    QList<KoCoursewareItem *> cells = list->visibleItems();
    ASSERT_GE(cells.size(), 3);
    // Takes a global position; the point in the middle of cell 1 makes only that cell hovered, and
    // the selected cell keeps its selected look.
    list->updataItembgColorWith(cells[1]->mapToGlobal(QPoint(100, 50)));
    EXPECT_EQ(cells[0]->look(), KoCoursewareItem::Look::Selected);
    EXPECT_EQ(cells[1]->look(), KoCoursewareItem::Look::Hovered);
    EXPECT_EQ(cells[2]->look(), KoCoursewareItem::Look::Normal);
    list->resetItemLooks();
    EXPECT_EQ(cells[1]->look(), KoCoursewareItem::Look::Normal);

    list->verticalScrollBar()->setValue(250);
    // Scrolled to 250, the header is pinned to the visible top.
    EXPECT_EQ(list->headers()[0]->geometry().top(), 250);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // Header, six cells and five gaps end at 655, so the header stops at 655 - 30 = 625 instead of
    // running past its last cell.
    const int lastBottom = 30 + 6 * 100 + 5 * 5;
    EXPECT_EQ(list->headers()[0]->geometry().top(), std::min(list->verticalScrollBar()->value(), lastBottom - 30));
}

TEST_F(CoursewareList, OpeningScrollsItsSelectedPageIntoTheMiddleAMomentLater)
{
    const KoCoursewareInfoPtr info = makeCourseware(QStringLiteral("A"), 8);
    list->addNewCourseware(info);
    list->addNewCourseware(makeCourseware(QStringLiteral("B"), 1));
    // Page 5 is selected while A is closed (adding B closed it), so opening A has a page to bring
    // into view.
    info->selectedPageNumber(5);
    QTest::mouseClick(list->headers()[0], Qt::LeftButton, {}, QPoint(10, 15));
    // The scroll has not happened yet at the click itself.
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    // 30 + 5 × 105 + 50 = 605: the header, five cells with their gaps, then half of page 5. The
    // expected scroll value puts that point at half the viewport height.
    const int centre = 30 + 5 * 105 + 50;
    EXPECT_TRUE(waitUntil([&] { return list->verticalScrollBar()->value() == centre - list->viewport()->height() / 2; }));
}

TEST(CoursewareViewsInTheClassroom, AreMadeHiddenAndEmptySoThePressReachesTheCanvas)
{
    QWidget root;
    root.resize(1440, 900);
    auto *canvas = new PressCounter(&root);
    canvas->setGeometry(0, 60, 1060, 840);
    const KoCoursewareViews views = KoCoursewareViews::addTo(&root);
    root.show();
    ASSERT_TRUE(views.coursewareListView && views.addBlankBoardHeaderView);
    for (QWidget *view : {static_cast<QWidget *>(views.coursewareListView.data()),
                          static_cast<QWidget *>(views.addBlankBoardHeaderView.data())}) {
        EXPECT_FALSE(view->isVisible());
        // Both views start at zero size at the origin, so they cover none of the window.
        EXPECT_EQ(view->geometry().size(), QSize(0, 0));
        EXPECT_EQ(view->geometry().topLeft(), QPoint(0, 0));
    }
    EXPECT_EQ(views.coursewareListView->coursewraeCount(), 0);
    EXPECT_EQ(views.addBlankBoardHeaderView->availableBBSCount(), 3);
    EXPECT_EQ(root.childAt(QPoint(0, 60)), canvas);
    QTest::mouseClick(&root, Qt::LeftButton, {}, QPoint(0, 60));
    // The press sent to the root stays with the root. The press sent to whatever childAt finds at
    // (0, 60) reaches the canvas, and the single press counted shows that neither hidden view was
    // found there.
    QTest::mouseClick(root.childAt(QPoint(0, 60)), Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(canvas->presses, 1);
}

} // namespace

namespace {

// Two coursewares and three tabs in one window, grabbed into the build folder
// for a look (courseware-views.png).
TEST(CoursewareViewsGrab, TwoCoursewaresAndThreeTabsLieInTheirFrames)
{
    QWidget window;
    window.resize(420, 470);
    window.setStyleSheet(QString());
    Classroom classroom;
    auto *row = create<KoAddBlankBoardHeaderView>(&window);
    row->setAnimationDuration(0);
    row->setDelegate(&classroom);
    row->setGeometry(0, 0, 420, 40);
    auto *list = new KoCoursewareListView(QRectF(0, 50, 200, 420), &window);
    list->setDelegate(&classroom);
    window.show();
    for (int i = 0; i < 3; ++i)
        row->addNewBlankBoard();
    // Selecting the middle tab puts the selection somewhere other than the newest tab in the
    // picture.
    row->selectBlankBoard(row->items()[1]);
    list->addNewCourseware(makeCourseware(QStringLiteral("三角形的面积"), 3));
    list->addNewCourseware(makeCourseware(QStringLiteral("分数的加法"), 2));
    QTest::mouseClick(list->headers()[0], Qt::LeftButton, {}, QPoint(10, 15));
    QCoreApplication::processEvents();

    EXPECT_EQ(framesOf(row->items()), (QList<QRect>{{0, 0, 100, 40}, {103, 0, 100, 40}, {206, 0, 100, 40}}));
    EXPECT_TRUE(row->addBtn()->isHidden());
    EXPECT_EQ(list->headers()[0]->geometry(), QRect(0, 0, 200, 30));
    EXPECT_EQ(list->visibleItems().size(), 3);
    // Section 0 is open: its 30-high header, three cells (3 × 100 + 2 × 5 = 310), then 10 before
    // header 1.
    EXPECT_EQ(list->headers()[1]->geometry(), QRect(0, 30 + 310 + 10, 200, 30));

    // Only a successful save is checked; the picture is written to the directory named by
    // VANTIKO_BINARY_DIR.
    const QString path = QDir(QStringLiteral(VANTIKO_BINARY_DIR)).filePath(QStringLiteral("courseware-views.png"));
    EXPECT_TRUE(window.grab().save(path));
}

} // namespace
