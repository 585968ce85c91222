/*
 * Drives a KoCoursewareAccordion with a recording listener and checks which messages it sends, and
 * in what order, when coursewares are added, removed, opened, closed and paged. Each listener
 * callback appends a word such as "save", "ask", "select A" or "remove A" to a log. The tests
 * drain that log with take(), so each expectation sees only the messages of the step just taken.
 * The fixture wires the accordion to its own listener and to a factory that wraps each courseware
 * in a board. The table-driven tests build a fresh listener and accordion for every row, so rows
 * share no state.
 */
#include "classroom/courseware/KoCoursewareAccordion.h"
#include "courses/KoCoursewareInfo.h"
#include "whiteboard/KQBlankBoardStatus.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "CoursewareTestSupport.h"

namespace {


// Writes down the classroom's messages as the list would pass them on.
class ListLog : public KoCoursewareAccordion::Listener
{
public:
    // Answer returned to currentBlankBoardIsCourseware. The page-click cases set it to false to
    // stand for a plain blank board being shown, which makes even a click on the already selected
    // page save and select.
    bool showsCourseware = true;
    // One entry per listener call, in the order received; take() returns the entries and empties
    // the list.
    QStringList log;
    // Counts reloadSections calls; after reloadData on an empty list it is expected to stay at
    // zero.
    int reloads = 0;
    // Sections passed to scrollToSelectedPage; adding the first courseware is expected to scroll
    // to section 0.
    QList<int> scrolled;

    static QString nameOf(const std::shared_ptr<KQBlankBoardStatus> &board)
    {
        // A null board is logged as "nil", which is how removing the only courseware, or resetting
        // with none, appears in the expected lists.
        return board ? board->coursewareInfo()->coursewareName : QStringLiteral("nil");
    }
    bool currentBlankBoardIsCourseware() override
    {
        // Logged before answering, so a page click that stops after asking still leaves a trace.
        log.append(QStringLiteral("ask"));
        return showsCourseware;
    }
    void currentBlankBoardShouldSaveStatus() override { log.append(QStringLiteral("save")); }
    void didSelectBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &board) override
    {
        log.append(QStringLiteral("select ") + nameOf(board));
    }
    void didRemoveBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &board) override
    {
        log.append(QStringLiteral("remove ") + nameOf(board));
    }
    void reloadSections() override { ++reloads; }
    void reloadItems(int, const QList<int> &) override {}
    void scrollToSelectedPage(int section) override { scrolled.append(section); }

    QStringList take()
    {
        // Copying and then clearing means the next take() returns only messages that arrive after
        // this call.
        QStringList taken = log;
        log.clear();
        return taken;
    }
};

class CoursewareAccordion : public testing::Test
{
protected:
    // The accordion keeps the address of owner, and owner is declared before list, so it is built
    // first and destroyed last.
    CoursewareAccordion()
        : list(&owner, [](const KoCoursewareInfoPtr &info) { return KQBlankBoardStatus::blankBoardWithCoursewareInfo(info); })
    {
    }

    // Adds coursewares of two pages each, named by the letters.
    void add(const QString &names)
    {
        for (const QChar &name : names)
            list.addNewCourseware(makeCourseware(QString(name), 2));
        // Discards the messages caused by adding, so the test body starts from an empty log.
        owner.take();
    }
    QList<bool> openFlags() const
    {
        // Collects isOpen in list order. For example, adding A then B gives {false, true}, because
        // adding opens the new courseware and closes the one that was open.
        QList<bool> flags;
        for (const KoCoursewareInfoPtr &info : list.dataSource())
            flags.append(info->isOpen);
        return flags;
    }

    ListLog owner;
    KoCoursewareAccordion list;
};

TEST_F(CoursewareAccordion, AddingOpensTheCoursewareOnItsFirstPageAndSavesTwiceBeforeHandingItsBoardOn)
{
    const KoCoursewareInfoPtr first = makeCourseware(QStringLiteral("A"), 3);
    list.addNewCourseware(first);
    // Every add saves twice and only then hands the new board on.
    EXPECT_EQ(owner.take(), (QStringList{"save", "save", "select A"}));
    EXPECT_TRUE(first->isOpen);
    EXPECT_EQ(first->selectedPageNum(), 0);
    EXPECT_TRUE(first->coursewarePages[0]->isSelected);
    EXPECT_EQ(list.currentOpenSection(), 0);
    EXPECT_EQ(list.numberOfItemsInSection(0), 3);
    EXPECT_EQ(owner.scrolled, QList<int>{0});
    // One courseware, shared with its board: the board shows the list's page.
    EXPECT_EQ(list.blankBoards()[0]->coursewareInfo(), first);
    // The board's selected page is the same page object the list holds, so selecting a page in the
    // list is what the board shows.
    EXPECT_EQ(list.blankBoards()[0]->selectedPageInfo(), first->coursewarePages[0]);
    EXPECT_EQ(list.lastSelectedBBStatus(), list.blankBoards()[0]);

    list.addNewCourseware(makeCourseware(QStringLiteral("B"), 2));
    EXPECT_EQ(owner.take(), (QStringList{"save", "save", "select B"}));
    EXPECT_EQ(openFlags(), (QList<bool>{false, true}));
    // A closed section reports no items, even though A still has three pages.
    EXPECT_EQ(list.numberOfItemsInSection(0), 0);
    EXPECT_EQ(list.coursewraeCount(), 2);
    // Lookup is by uuid, which makeCourseware builds as "uuid-" plus the name.
    EXPECT_TRUE(list.isContainsCoursewareUuid(QStringLiteral("uuid-A")));
    EXPECT_FALSE(list.isContainsCoursewareUuid(QStringLiteral("uuid-C")));
}

// One row of the removal table. told is the full log expected from the removal alone, and
// openAfter is the expected currentOpenSection, with -1 for none.
struct RemoveCase
{
    const char *name;
    QString coursewares;
    int openBefore; // -1: leave the last added open
    int removed;
    QStringList told;
    int openAfter;
};

TEST_F(CoursewareAccordion, RemovingTellsTheRemovedBoardLastAndKeepsOrMovesTheOpenSection)
{
    // Take "ABC" with A open and A removed: the list saves, selects C (the last left), and only
    // then reports A's removal. The open index becomes 1 because C moves down from 2. Removing a
    // closed section reports only the removal, and the open index drops by one when the removed
    // section came before it.
    const RemoveCase cases[] = {
        {"the open one opens the last left", "ABC", 0, 0, {"save", "select C", "remove A"}, 1},
        {"the open last one opens the one before", "AB", -1, 1, {"save", "select A", "remove B"}, 0},
        {"a closed one before the open", "ABC", -1, 0, {"remove A"}, 1},
        {"a closed one after the open", "ABC", 0, 2, {"remove C"}, 0},
        {"the only one hands nil on", "A", -1, 0, {"select nil", "remove A"}, -1},
    };
    for (const RemoveCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The listener is declared before the accordion that points to it, so it outlives the
        // accordion.
        ListLog log;
        KoCoursewareAccordion accordion(&log, [](const KoCoursewareInfoPtr &info) {
            return KQBlankBoardStatus::blankBoardWithCoursewareInfo(info);
        });
        for (const QChar &name : c.coursewares)
            accordion.addNewCourseware(makeCourseware(QString(name), 2));
        // With -1 the last added courseware stays open, as adding left it. Otherwise a header
        // click opens the given section first.
        if (c.openBefore >= 0)
            accordion.coursewareSectionHeaderDidClick(c.openBefore);
        log.take();
        // A weak pointer does not keep the board alive, so expired() after the removal shows that
        // no shared owner of that board remains.
        const std::weak_ptr<KQBlankBoardStatus> removedBoard = accordion.blankBoards()[c.removed];
        accordion.coursewareSectionHeaderRemoveCourseware(c.removed);
        EXPECT_EQ(log.take(), c.told);
        EXPECT_EQ(accordion.currentOpenSection(), c.openAfter);
        // Boards and coursewares must stay the same length and stay paired by index after any
        // removal.
        EXPECT_EQ(accordion.blankBoards().size(), accordion.dataSource().size());
        EXPECT_TRUE(removedBoard.expired());
        for (int i = 0; i < accordion.coursewraeCount(); ++i)
            EXPECT_EQ(accordion.blankBoards()[i]->coursewareInfo(), accordion.dataSource()[i]);
    }
}

TEST_F(CoursewareAccordion, ClickingTheOpenHeaderClosesItSilentlyAndAClosedOneOpensIt)
{
    add(QStringLiteral("AB"));
    list.coursewareSectionHeaderDidClick(1);
    // Closing the open section sends no message at all.
    EXPECT_TRUE(owner.take().isEmpty());
    EXPECT_EQ(list.currentOpenSection(), -1);
    EXPECT_EQ(openFlags(), (QList<bool>{false, false}));

    list.coursewareSectionHeaderDidClick(0);
    EXPECT_EQ(owner.take(), (QStringList{"save", "select A"}));
    EXPECT_EQ(list.currentOpenSection(), 0);
    // Reopened on the page it had.
    EXPECT_EQ(list.dataSource()[0]->selectedPageNum(), 0);
}

struct PageCase
{
    const char *name;
    int page;
    bool showsCourseware;
    QStringList told;
};

TEST_F(CoursewareAccordion, PageClicksSaveAndSelectUnlessTheSelectedPageIsAlreadyShown)
{
    // A click on the already selected page while a courseware is shown ends right after the
    // question. If a blank board is shown instead, the list saves and selects. A click on another
    // page saves and selects without asking.
    const PageCase cases[] = {
        {"the selected page while it is shown", 0, true, {"ask"}},
        {"the selected page over a blank board", 0, false, {"ask", "save", "select A"}},
        {"another page", 1, true, {"save", "select A"}},
    };
    for (const PageCase &c : cases) {
        SCOPED_TRACE(c.name);
        ListLog log;
        KoCoursewareAccordion accordion(&log, [](const KoCoursewareInfoPtr &info) {
            return KQBlankBoardStatus::blankBoardWithCoursewareInfo(info);
        });
        accordion.addNewCourseware(makeCourseware(QStringLiteral("A"), 2));
        log.take();
        // Set after adding and draining the log, so only the click sees this answer.
        log.showsCourseware = c.showsCourseware;
        accordion.coursewareItemDidClick(c.page);
        EXPECT_EQ(log.take(), c.told);
        const KoCoursewareInfoPtr &info = accordion.dataSource()[0];
        EXPECT_EQ(info->selectedPageNum(), c.page);
        EXPECT_EQ(info->coursewarePages[c.page]->isSelected, true);
        // With two pages, 1 - c.page is the page that was not clicked, and it must lose its
        // selection.
        EXPECT_EQ(info->coursewarePages[1 - c.page]->isSelected, false);
        EXPECT_EQ(accordion.blankBoards()[0]->selectedPageInfo(), info->coursewarePages[c.page]);
    }
}

TEST_F(CoursewareAccordion, ResettingReopensTheLastHandedBoardOrTheLastCoursewareOrHandsNilOn)
{
    // With no coursewares, a reset hands on a null board.
    list.resetLastSelectedCourseware();
    EXPECT_EQ(owner.take(), QStringList{"select nil"});
    EXPECT_EQ(list.coursewraeCount(), 0);
    list.reloadData();
    EXPECT_EQ(owner.reloads, 0);

    add(QStringLiteral("AB"));
    list.coursewareSectionHeaderDidClick(0); // A open and handed on
    list.coursewareSectionHeaderDidClick(0); // closed again
    owner.take();
    // A reset reopens A, the last board handed on, even though its section was closed.
    list.resetLastSelectedCourseware();
    EXPECT_EQ(owner.take(), (QStringList{"save", "select A"}));
    EXPECT_EQ(list.currentOpenSection(), 0);

    // Once that board is gone, the last courseware.
    add(QStringLiteral("C"));
    list.coursewareSectionHeaderDidClick(2); // C, last handed on, closed
    // C was the last board handed on; removing it while closed reports only the removal and clears
    // lastSelectedBBStatus.
    list.coursewareSectionHeaderRemoveCourseware(2);
    EXPECT_EQ(owner.take(), QStringList{"remove C"});
    EXPECT_FALSE(list.lastSelectedBBStatus());
    // With no last board left, the reset falls back to the last courseware, B.
    list.resetLastSelectedCourseware();
    EXPECT_EQ(owner.take(), (QStringList{"save", "select B"}));
}

} // namespace
