#pragma once

#include <QList>
#include <QRectF>

#include <limits>

// The numbered blank-board tabs of the classroom as numbers, without widgets:
// which tabs exist, which is selected, whether the add button shows, where
// each goes, and what the row tells its owner when the student adds, selects
// or closes a tab. The row view drives it and turns numbers into board states.
//
// Numbers come from the pool [1, 2, 3], smallest free first; tabs are kept
// sorted by number. Adding selects the new tab; closing the selected tab
// selects the lowest remaining one; closing the last tab leaves none selected.
class KoBlankBoardTabs
{
public:
    // What the tabs tell their owner, in the order the row tells its delegate.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Whether the board shown now is a courseware page (not a tab's board).
        virtual bool currentBlankBoardIsCourseware() = 0;
        // A tab was made with this number; its board is made with it.
        virtual void tabMade(int tag) = 0;
        // A tab was removed; its board goes with it.
        virtual void tabRemoved(int tag) = 0;
        // The board of this tab is to be shown; 0: no tab's board.
        virtual void tabSelected(int tag) = 0;
        // The last tab was closed.
        virtual void noTabLeft() = 0;
        // A tab was added (after it was selected).
        virtual void tabAdded(int tag) = 0;
    };

    struct Tab
    {
        int tag = 0;
        bool itemSelected = false; // the selected look
    };

    static constexpr int kPoolSize = 3;
    static constexpr int kNoFreeTag = std::numeric_limits<int>::max();
    static constexpr qreal kItemWidth = 100;
    static constexpr qreal kItemHeight = 40;
    static constexpr qreal kItemGap = 3;

    explicit KoBlankBoardTabs(Listener *listener);

    const QList<Tab> &tabs() const { return m_tabs; }
    int currentBBCount() const { return int(m_tabs.size()); }
    // The position of the tab in the row; -1 when there is none.
    int positionOfTag(int tag) const;
    // The number of the selected tab; 0 for none.
    int selectedTag() const { return m_selectedTag; }
    int availableBBSCount() const { return m_availableBBSCount; }
    bool isAddButtonHidden() const { return m_addButtonHidden; }

    // How many tabs may exist: the add button hides when the tabs already
    // number at least as many, and shows otherwise. No tab is removed.
    void setAvailableBBSCount(int count);

    // The smallest free number, taken from the pool; kNoFreeTag when none.
    int blankBoardItemWithTag();
    // Adds and selects a tab with the smallest free number; answers the
    // number, or 0 when all are in use.
    int addNewBlankBoard();
    // Selects the tab of the number, or none with 0 (see the class comment).
    void selectBlankBoard(int tag);
    // Closes the tab of the number.
    void blankBoardItemDelete(int tag);
    // Gives the selected tab, if any, the selected or the plain look; with
    // true it is then selected again, which reaches the owner only while a
    // courseware page is shown.
    void resetLastSelectedBBItemState(bool selected);

    // Frames inside the row: the tab at a position and the add button.
    static QRectF itemFrame(int position);
    QRectF addButtonFrame() const;

private:
    Tab *tabWithTag(int tag);
    void updateAddButton();

    Listener *m_listener;
    QList<Tab> m_tabs;
    QList<int> m_tagsArr{1, 2, 3};
    int m_selectedTag = 0;
    int m_availableBBSCount = kPoolSize;
    bool m_addButtonHidden = false;
};
