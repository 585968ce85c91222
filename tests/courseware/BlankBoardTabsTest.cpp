/*
 * Tests the row of blank-board tabs and the calls it makes to its owner. TabLog stands in for the
 * owner: it answers whether a courseware page is showing, records each query, select, add and
 * no-board call as text, and take() hands back and clears that record so each check sees only its
 * own step's calls. tagsOf and xsOf read the tags in row order and the x of each occupied slot.
 * The tests cover tag reuse, layout of tabs and the add button, the allowed count, and which owner
 * calls a click or close produces.
 */
#include "classroom/courseware/KoBlankBoardTabs.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Writes down what the tabs tell their owner, as the row would pass it on.
class TabLog : public KoBlankBoardTabs::Listener
{
public:
    bool showsCourseware = false;
    QStringList log;

    // Logs ask on every query, so tests can see when the row consults the owner before selecting.
    bool currentBlankBoardIsCourseware() override
    {
        log.append(QStringLiteral("ask"));
        return showsCourseware;
    }
    // Made and removed notices are ignored, so they never appear in the log.
    void tabMade(int) override {}
    void tabRemoved(int) override {}
    // A zero tag means no tab and is logged as select nil.
    void tabSelected(int tag) override { log.append(tag ? QStringLiteral("select %1").arg(tag) : QStringLiteral("select nil")); }
    void noTabLeft() override { log.append(QStringLiteral("no board")); }
    void tabAdded(int tag) override { log.append(QStringLiteral("added %1").arg(tag)); }

    QStringList take()
    {
        QStringList taken = log;
        log.clear();
        return taken;
    }
};

QList<int> tagsOf(const KoBlankBoardTabs &tabs)
{
    QList<int> tags;
    for (const KoBlankBoardTabs::Tab &tab : tabs.tabs())
        tags.append(tab.tag);
    return tags;
}

QList<qreal> xsOf(const KoBlankBoardTabs &tabs)
{
    QList<qreal> xs;
    for (int position = 0; position < tabs.currentBBCount(); ++position)
        xs.append(KoBlankBoardTabs::itemFrame(position).x());
    return xs;
}

TEST(BlankBoardTabs, NumbersAreReusedSmallestFirstAndTabsAndTheAddButtonKeepTheirPlaces)
{
    TabLog owner;
    KoBlankBoardTabs tabs(&owner);
    // With no tabs the add button takes the first slot.
    EXPECT_EQ(tabs.addButtonFrame(), QRectF(0, 0, 100, 40));
    EXPECT_FALSE(tabs.isAddButtonHidden());

    for (int i = 0; i < 3; ++i)
        tabs.addNewBlankBoard();
    EXPECT_EQ(tagsOf(tabs), (QList<int>{1, 2, 3}));
    // Slots are 100 wide with a 3-pixel gap, so x = 103 × position: 0, 103, 206.
    EXPECT_EQ(xsOf(tabs), (QList<qreal>{0, 103, 206}));
    EXPECT_EQ(KoBlankBoardTabs::itemFrame(2), QRectF(206, 0, 100, 40));
    // After three tabs the row is full: the button hides over the last slot, another add returns 0
    // and no free tag remains.
    EXPECT_TRUE(tabs.isAddButtonHidden());
    EXPECT_EQ(tabs.addButtonFrame(), QRectF(206, 0, 100, 40)); // full: where the last tab is
    EXPECT_EQ(tabs.addNewBlankBoard(), 0);
    EXPECT_EQ(tabs.blankBoardItemWithTag(), KoBlankBoardTabs::kNoFreeTag);

    // Removing tag 2 moves tag 3 to slot 1 and frees a slot, so the button shows again at x 206.
    tabs.blankBoardItemDelete(2);
    EXPECT_EQ(tagsOf(tabs), (QList<int>{1, 3}));
    EXPECT_EQ(xsOf(tabs), (QList<qreal>{0, 103}));
    EXPECT_FALSE(tabs.isAddButtonHidden());
    EXPECT_EQ(tabs.addButtonFrame(), QRectF(206, 0, 100, 40));

    // The smallest free tag, 2, is reused and placed in tag order between 1 and 3, not at the end,
    // and becomes selected.
    EXPECT_EQ(tabs.addNewBlankBoard(), 2);
    EXPECT_EQ(tagsOf(tabs), (QList<int>{1, 2, 3}));
    EXPECT_EQ(tabs.positionOfTag(2), 1);
    EXPECT_EQ(tabs.selectedTag(), 2);
}

TEST(BlankBoardTabs, AddingSelectsTheNewTabThenSaysItWasAdded)
{
    TabLog owner;
    KoBlankBoardTabs tabs(&owner);
    tabs.addNewBlankBoard();
    tabs.addNewBlankBoard();
    // Each add first selects the new tab, then reports it added.
    EXPECT_EQ(owner.take(), (QStringList{"select 1", "added 1", "select 2", "added 2"}));
    EXPECT_EQ(tabs.selectedTag(), 2);
    EXPECT_FALSE(tabs.tabs()[0].itemSelected);
    // Only the newest tab carries the selected look.
    EXPECT_TRUE(tabs.tabs()[1].itemSelected);
}

struct DelegateCase
{
    const char *name;
    int tabsBefore;     // tabs 1..n added, the last one selected
    int selectBefore;   // then this tab selected (0: keep)
    bool showsCourseware;
    enum { Click, Close } action;
    int tag;
    QStringList told;
    int selectedAfter;
};

TEST(BlankBoardTabs, TellTheOwnerOnlyWhatTheRowsRulesSay)
{
    // Clicking the selected tab only asks the owner and reselects it just when a courseware page
    // shows; closing an unselected tab tells nothing; closing the selected one selects the lowest
    // remaining tag; closing the last reports select nil and then no board.
    const DelegateCase cases[] = {
        {"selected tab on its own plain board", 2, 0, false, DelegateCase::Click, 2, {"ask"}, 2},
        {"selected tab while a courseware page shows", 2, 0, true, DelegateCase::Click, 2, {"ask", "select 2"}, 2},
        {"another tab", 2, 0, false, DelegateCase::Click, 1, {"select 1"}, 1},
        {"closing a tab that is not selected", 3, 0, false, DelegateCase::Close, 1, {}, 3},
        {"closing the selected tab selects the lowest", 3, 2, false, DelegateCase::Close, 2, {"select 1"}, 1},
        {"closing the only tab", 1, 0, false, DelegateCase::Close, 1, {"select nil", "no board"}, 0},
    };
    for (const DelegateCase &c : cases) {
        SCOPED_TRACE(c.name);
        TabLog owner;
        KoBlankBoardTabs tabs(&owner);
        for (int i = 0; i < c.tabsBefore; ++i)
            tabs.addNewBlankBoard();
        if (c.selectBefore)
            tabs.selectBlankBoard(c.selectBefore);
        // Clears the setup's calls so only the action's calls are compared.
        owner.take();
        owner.showsCourseware = c.showsCourseware;
        if (c.action == DelegateCase::Click)
            tabs.selectBlankBoard(c.tag);
        else
            tabs.blankBoardItemDelete(c.tag);
        EXPECT_EQ(owner.take(), c.told);
        EXPECT_EQ(tabs.selectedTag(), c.selectedAfter);
        int looksSelected = 0;
        for (const KoBlankBoardTabs::Tab &tab : tabs.tabs())
            looksSelected += tab.itemSelected ? (tab.tag == c.selectedAfter ? 1 : 100) : 0;
        EXPECT_EQ(looksSelected, c.selectedAfter ? 1 : 0);
    }
}

TEST(BlankBoardTabs, TheAllowedCountHidesAndShowsTheAddButtonWithoutRemovingTabs)
{
    TabLog owner;
    KoBlankBoardTabs tabs(&owner);
    tabs.addNewBlankBoard();
    tabs.addNewBlankBoard();
    // Two tabs against an allowed count of 2 hide the button, which then sits over the last tab at
    // x 103.
    tabs.setAvailableBBSCount(2);
    EXPECT_TRUE(tabs.isAddButtonHidden());
    EXPECT_EQ(tabs.addButtonFrame().x(), 103);
    tabs.setAvailableBBSCount(1);
    EXPECT_TRUE(tabs.isAddButtonHidden());
    // Lowering the count below the number of tabs keeps both tabs.
    EXPECT_EQ(tabs.currentBBCount(), 2);
    tabs.setAvailableBBSCount(3);
    EXPECT_FALSE(tabs.isAddButtonHidden());
    // Raising the count to 3 frees slot 2, so the button shows at x 206.
    EXPECT_EQ(tabs.addButtonFrame().x(), 206);
    // Closing below the count shows the button again.
    tabs.setAvailableBBSCount(2);
    tabs.blankBoardItemDelete(1);
    EXPECT_FALSE(tabs.isAddButtonHidden());
}

TEST(BlankBoardTabs, ResettingTheSelectedLookReachesTheOwnerOnlyOverACoursewarePage)
{
    TabLog owner;
    KoBlankBoardTabs tabs(&owner);
    tabs.resetLastSelectedBBItemState(true); // no tab: nothing
    tabs.addNewBlankBoard();
    owner.take();

    // With false the selected look is cleared while the selected tag stays, and the owner is not
    // even asked.
    tabs.resetLastSelectedBBItemState(false);
    EXPECT_FALSE(tabs.tabs()[0].itemSelected);
    EXPECT_EQ(tabs.selectedTag(), 1);
    EXPECT_TRUE(owner.take().isEmpty());

    owner.showsCourseware = true;
    tabs.resetLastSelectedBBItemState(true);
    EXPECT_TRUE(tabs.tabs()[0].itemSelected);
    // With true the owner is asked, and since a courseware page shows, tab 1 is selected again and
    // gets its look back.
    EXPECT_EQ(owner.take(), (QStringList{"ask", "select 1"}));
}

} // namespace
