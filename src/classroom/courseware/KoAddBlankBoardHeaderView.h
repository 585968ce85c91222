#pragma once

#include "classroom/courseware/KOBlankBoardItemDelegate.h"
#include "classroom/courseware/KoBlankBoardTabs.h"
#include "classroom/courseware/KOBlankBoardItem.h"
#include "ui/KoBaseButton.h"
#include "ui/KoFlippedView.h"

#include <QMap>
#include <QPointer>

#include <functional>
#include <memory>

class KQBlankBoardStatus;
class KoAddBlankBoardHeaderViewDelegate;

// The row of blank-board tabs: up to three numbered tabs, each with its own
// board, and an add button after them, in one line 40 high from the row's
// top-left corner. It shows no board itself: it tells its delegate which
// board state was chosen. Make it with create<KoAddBlankBoardHeaderView>().
class KoAddBlankBoardHeaderView : public KoFlippedView, private KoBlankBoardTabs::Listener,
                                  private KOBlankBoardItemDelegate
{
    Q_OBJECT

public:
    using BoardFactory = std::function<std::shared_ptr<KQBlankBoardStatus>()>;

    static constexpr int kAddButtonTag = 4;

    // Every new tab gets a new board from the factory; by default a plain
    // board as large as the whiteboard.
    explicit KoAddBlankBoardHeaderView(QWidget *parent = nullptr, BoardFactory makeBoard = {});
    ~KoAddBlankBoardHeaderView() override;

    // Held weakly: the delegate clears itself before it goes.
    void setDelegate(KoAddBlankBoardHeaderViewDelegate *delegate) { m_delegate = delegate; }
    KoAddBlankBoardHeaderViewDelegate *delegate() const { return m_delegate; }

    int currentBBCount() const { return m_tabs.currentBBCount(); }
    int availableBBSCount() const { return m_tabs.availableBBSCount(); }
    // How many tabs may exist; the add button shows only below that, and the
    // row is laid out at once.
    void setAvailableBBSCount(int count);
    // The selected tab's look, and with true its board chosen again while a
    // courseware page is shown.
    void resetLastSelectedBBItemState(bool selected);
    // Off: the row and its tabs let every click through to what lies beneath.
    void setUserInteractionState(bool state) override;

    // The add button's action.
    void addNewBlankBoard();
    // A tab's action; nullptr selects none.
    void selectBlankBoard(KOBlankBoardItem *item);

    // The tabs in their order, the selected one, the add button.
    QList<KOBlankBoardItem *> items() const;
    KOBlankBoardItem *lastSelectedItem() const;
    KoBaseButton *addBtn() const { return m_addBtn; }

    // How long tabs slide to new places; 0 moves them at once.
    void setAnimationDuration(int milliseconds) { m_animationMs = milliseconds; }

protected:
    void setUpSubViews() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // KoBlankBoardTabs::Listener
    bool currentBlankBoardIsCourseware() override;
    void tabMade(int tag) override;
    void tabRemoved(int tag) override;
    void tabSelected(int tag) override;
    void noTabLeft() override;
    void tabAdded(int tag) override;
    // KOBlankBoardItemDelegate
    void blankBoardItemDelete(KOBlankBoardItem *item) override;

    void layoutItems();
    void moveTo(QWidget *view, const QRectF &frame);
    void updateLooks();

    BoardFactory m_makeBoard;
    KoAddBlankBoardHeaderViewDelegate *m_delegate = nullptr;
    KoBlankBoardTabs m_tabs{this};
    QMap<int, QPointer<KOBlankBoardItem>> m_items;
    QPointer<KoBaseButton> m_addBtn;
    int m_animationMs = 200;
};
