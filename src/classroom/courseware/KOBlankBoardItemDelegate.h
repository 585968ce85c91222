#pragma once

class KOBlankBoardItem;

// The row's side of one tab.
class KOBlankBoardItemDelegate
{
public:
    virtual ~KOBlankBoardItemDelegate() = default;
    // The tab's close button was clicked.
    virtual void blankBoardItemDelete(KOBlankBoardItem *item) = 0;
};
