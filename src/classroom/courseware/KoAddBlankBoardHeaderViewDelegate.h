#pragma once

#include "classroom/courseware/KoBlankBoardProtocol.h"

#include <memory>

class KoAddBlankBoardHeaderView;
class KQBlankBoardStatus;

// The classroom's side of the blank-board tabs.
class KoAddBlankBoardHeaderViewDelegate : public KoBlankBoardProtocol
{
public:
    // The board of the chosen tab is to be shown; nullptr: no tab's board.
    virtual void addBlankBoardHeaderView(KoAddBlankBoardHeaderView *view,
                                         const std::shared_ptr<KQBlankBoardStatus> &status) = 0;
    // The last tab was closed.
    virtual void addBlankBoardHeaderViewHasNoBlanBoard(KoAddBlankBoardHeaderView *view) = 0;
    // A tab was added (and already selected).
    virtual void addBlankBoardHeaderViewAddANewBlankBoard(KoAddBlankBoardHeaderView *) {}
};
