#pragma once

#include "classroom/courseware/KoAddBlankBoardHeaderViewDelegate.h"
#include "classroom/courseware/KoCoursewareListViewDelegate.h"

#include <QString>

#include <functional>
#include <memory>

class KQBlankBoardStatus;

// The classroom's boards as the switcher sees them: the board the courseware
// area shows, the courseware list and the blank-board tabs.
class KoClassRoomBoards
{
public:
    virtual ~KoClassRoomBoards() = default;
    // The courseware area.
    virtual void saveCurrentBlanBoardStatus() = 0;
    virtual bool currentBBIsCourseware() const = 0;
    // The shown courseware's id; empty when the board is no courseware.
    virtual QString currentBBCoursewareUuid() const = 0;
    virtual void setBbStatus(const std::shared_ptr<KQBlankBoardStatus> &status) = 0;
    virtual void updateBlankBoardContent(const std::shared_ptr<KQBlankBoardStatus> &status, bool isFlipPage) = 0;
    // The courseware list.
    virtual int coursewraeCount() const = 0;
    virtual void reloadData() = 0;
    virtual void resetLastSelectedCourseware() = 0;
    // The tabs.
    virtual int currentBBCount() const = 0;
    virtual void resetLastSelectedBBItemState(bool selected) = 0;
    virtual void setAvailableBBSCount(int count) = 0;
};

// Switches the shown board when a courseware page or a blank-board tab is
// chosen, and tells the teacher's side: the room state ("14") of a newly
// chosen board, or a page flip ("10") within the shown courseware. The
// command text is built here, on the main thread where the boards live, as
// the board is when chosen, and handed to the sender. Main thread only.
class ClassRoomBoardSwitcher : public KoCoursewareListViewDelegate, public KoAddBlankBoardHeaderViewDelegate
{
public:
    static constexpr int kMaxBoards = 3;
    // Sends a command text with its message id.
    using Sender = std::function<void(const QString &text, const QString &msgId)>;

    ClassRoomBoardSwitcher(KoClassRoomBoards &boards, Sender sender);

    // "14" for the board; nothing without a board.
    void updataClassRoomInfoWithBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &board);
    // "10" for the board's shown page; nothing without a board or a page.
    void flipCoursePageWithBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &board);
    // How many more blank boards fit beside the coursewares.
    int caculateAvailableBlankBoardCount() const;
    bool canAddBlankBoard() const;

    bool currentBlankBoardIsCourseware() override;
    void currentBlankBoardShouldSaveStatus() override;
    void didSelectBlankBoard(KoCoursewareListView *, const std::shared_ptr<KQBlankBoardStatus> &board) override;
    void didRemoveBlankBoard(KoCoursewareListView *, const std::shared_ptr<KQBlankBoardStatus> &) override;
    void addBlankBoardHeaderView(KoAddBlankBoardHeaderView *, const std::shared_ptr<KQBlankBoardStatus> &board) override;
    void addBlankBoardHeaderViewHasNoBlanBoard(KoAddBlankBoardHeaderView *) override;

private:
    KoClassRoomBoards &m_boards;
    Sender m_sender;
};
