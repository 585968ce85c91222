/*
 * Implements the courseware-list and blank-board-header delegates on top of KoClassRoomBoards, and
 * tells the teacher's side through the sender when the shown board changes. A choice of a board
 * either flips a page within the courseware already shown ("10") or switches to a new board
 * ("14"). The command text is built from the board at the moment it is chosen.
 */
#include "classroom/ClassRoomBoardSwitcher.h"

#include "classroom/ChannelCommands.h"
#include "whiteboard/KQBlankBoardStatus.h"

ClassRoomBoardSwitcher::ClassRoomBoardSwitcher(KoClassRoomBoards &boards, Sender sender)
    : m_boards(boards)
    , m_sender(std::move(sender))
{
}

void ClassRoomBoardSwitcher::updataClassRoomInfoWithBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &board)
{
    // A null board sends nothing and leaves the shown board untouched here.
    if (board)
        m_sender(board->currentBlankBoardInfoJson(), ChannelCommands::kRoomInitializationMessageId);
}

void ClassRoomBoardSwitcher::flipCoursePageWithBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &board)
{
    if (!board)
        return;
    const QString text = board->flipCoursePageInfoJson();
    // An empty flip text means the board has no page to report, so nothing goes out.
    if (!text.isEmpty())
        m_sender(text, ChannelCommands::kFlipPageMessageId);
}

int ClassRoomBoardSwitcher::caculateAvailableBlankBoardCount() const
{
    // Only coursewares are subtracted here, unlike canAddBlankBoard. For example, 1 courseware
    // gives 3 - 1 = 2.
    return kMaxBoards - m_boards.coursewraeCount();
}

bool ClassRoomBoardSwitcher::canAddBlankBoard() const
{
    // Coursewares and open blank-board tabs count together: 1 courseware + 2 tabs = 3, which is
    // not below 3, so no more can be added.
    return m_boards.coursewraeCount() + m_boards.currentBBCount() < kMaxBoards;
}

bool ClassRoomBoardSwitcher::currentBlankBoardIsCourseware()
{
    return m_boards.currentBBIsCourseware();
}

void ClassRoomBoardSwitcher::currentBlankBoardShouldSaveStatus()
{
    m_boards.saveCurrentBlanBoardStatus();
    m_boards.reloadData();
}

void ClassRoomBoardSwitcher::didSelectBlankBoard(KoCoursewareListView *, const std::shared_ptr<KQBlankBoardStatus> &board)
{
    // With no coursewares, the chosen board is ignored. The last tab is reselected if any tab
    // exists; otherwise the area shows no board.
    if (m_boards.coursewraeCount() == 0) {
        if (m_boards.currentBBCount() != 0)
            m_boards.resetLastSelectedBBItemState(true);
        else
            m_boards.setBbStatus(nullptr);
        return;
    }
    const QString shown = m_boards.currentBBCoursewareUuid();
    const KoCoursewareInfoPtr chosen = board ? board->coursewareInfo() : nullptr;
    // Same courseware already shown: its page is flipped in place. Example: shown uuid "A" and
    // chosen board's courseware "A" take this branch, while a chosen "B" or an empty shown uuid
    // sends "14" and switches.
    if (board && !shown.isEmpty() && chosen && chosen->coursewareUuid == shown) {
        flipCoursePageWithBlankBoard(board);
        m_boards.updateBlankBoardContent(board, true);
    } else {
        updataClassRoomInfoWithBlankBoard(board);
        m_boards.setBbStatus(board);
    }
    // Reached on both branches, so a courseware choice always deselects the last-selected tab.
    m_boards.resetLastSelectedBBItemState(false);
}

void ClassRoomBoardSwitcher::didRemoveBlankBoard(KoCoursewareListView *, const std::shared_ptr<KQBlankBoardStatus> &)
{
    m_boards.setAvailableBBSCount(caculateAvailableBlankBoardCount());
}

void ClassRoomBoardSwitcher::addBlankBoardHeaderView(KoAddBlankBoardHeaderView *,
                                                     const std::shared_ptr<KQBlankBoardStatus> &board)
{
    // Read before the save, which decides whether the courseware list must be reloaded afterwards.
    const bool wasCourseware = m_boards.currentBBIsCourseware();
    m_boards.saveCurrentBlanBoardStatus();
    if (wasCourseware)
        m_boards.reloadData();
    // The last tab closed hands over no board: there is no room state to
    // send, and no board is shown.
    updataClassRoomInfoWithBlankBoard(board);
    m_boards.setBbStatus(board);
}

void ClassRoomBoardSwitcher::addBlankBoardHeaderViewHasNoBlanBoard(KoAddBlankBoardHeaderView *)
{
    // With coursewares left, the last one is reselected; with none, the area is emptied.
    if (m_boards.coursewraeCount() != 0)
        m_boards.resetLastSelectedCourseware();
    else
        m_boards.setBbStatus(nullptr);
}
