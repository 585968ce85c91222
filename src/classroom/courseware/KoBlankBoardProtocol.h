#pragma once

// What the courseware list and the blank-board tabs ask of the classroom
// before they switch boards.
class KoBlankBoardProtocol
{
public:
    virtual ~KoBlankBoardProtocol() = default;
    // Whether the board shown now is a courseware page (not a blank board).
    virtual bool currentBlankBoardIsCourseware() = 0;
    // Saves the board shown so far into its board state.
    virtual void currentBlankBoardShouldSaveStatus() = 0;
};
