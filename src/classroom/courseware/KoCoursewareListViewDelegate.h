#pragma once

#include "classroom/courseware/KoBlankBoardProtocol.h"

#include <memory>

class KoCoursewareListView;
class KQBlankBoardStatus;

// The classroom's side of the courseware list.
class KoCoursewareListViewDelegate : public KoBlankBoardProtocol
{
public:
    // The board state of the chosen courseware page to show; nullptr: none.
    virtual void didSelectBlankBoard(KoCoursewareListView *, const std::shared_ptr<KQBlankBoardStatus> &) {}
    // A courseware was removed from the list with its board state.
    virtual void didRemoveBlankBoard(KoCoursewareListView *, const std::shared_ptr<KQBlankBoardStatus> &) {}
};
