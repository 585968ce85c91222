#pragma once

#include "ui/KoBaseButton.h"

#include <QPointer>

#include <memory>

class KOBlankBoardItemDelegate;
class KQBlankBoardStatus;

// One blank-board tab: a button titled "Board-N" with a close button in its
// top-right corner. It owns the board state of its board, which lives and
// dies with the tab.
class KOBlankBoardItem : public KoBaseButton
{
    Q_OBJECT

public:
    static constexpr qreal kCloseButtonSide = 15;

    KOBlankBoardItem(std::shared_ptr<KQBlankBoardStatus> bbStatus, QWidget *parent = nullptr);

    // The board number, shown in the title.
    void setTag(int tag);
    bool itemSelected() const { return m_itemSelected; }
    // Selected: white with a black title; else dark with a white title.
    void setItemSelected(bool selected);

    const std::shared_ptr<KQBlankBoardStatus> &bbStatus() const { return m_bbStatus; }
    // The tab is closed: its board goes now, even while the button waits to
    // be deleted.
    void releaseBbStatus() { m_bbStatus.reset(); }
    void setDelegate(KOBlankBoardItemDelegate *delegate) { m_delegate = delegate; }
    KoBaseButton *closeBtn() const { return m_closeBtn; }

    // The close button's action.
    void closeBlankBoard();

    static QString titleForTag(int tag);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTitle();

    std::shared_ptr<KQBlankBoardStatus> m_bbStatus;
    KOBlankBoardItemDelegate *m_delegate = nullptr;
    QPointer<KoBaseButton> m_closeBtn;
    bool m_itemSelected = false;
};
