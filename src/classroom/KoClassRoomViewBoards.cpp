/*
 * Forwards each board-switching call to the root view's courseware area, list or tabs. The target
 * is looked up again on every call through the root view's getters. Because those getters create
 * on demand, the first query can make the hidden list and tabs. m_root is a QPointer, so once the
 * root view is deleted every lookup yields null.
 */
#include "classroom/KoClassRoomViewBoards.h"

#include "classroom/KoClassRoomView.h"
#include "classroom/courseware/KoAddBlankBoardHeaderView.h"
#include "classroom/courseware/KoCoursewareListView.h"
#include "whiteboard/KoCoursewareScrollView.h"

KoCoursewareListView *KoClassRoomViewBoards::list() const
{
    return m_root ? m_root->coursewareListView() : nullptr;
}

KoAddBlankBoardHeaderView *KoClassRoomViewBoards::tabs() const
{
    return m_root ? m_root->addBlankBoardHeaderView() : nullptr;
}

KoCoursewareScrollView *KoClassRoomViewBoards::area() const
{
    return m_root ? m_root->coursewareArea() : nullptr;
}

void KoClassRoomViewBoards::saveCurrentBlanBoardStatus()
{
    if (KoCoursewareScrollView *view = area())
        view->saveCurrentBlanBoardStatus();
}

bool KoClassRoomViewBoards::currentBBIsCourseware() const
{
    // Both calls to area() return the same cached view, so the second call only repeats the
    // lookup.
    return area() && area()->currentBBIsCourseware();
}

QString KoClassRoomViewBoards::currentBBCoursewareUuid() const
{
    return area() ? area()->currentBBCoursewareUuid() : QString();
}

void KoClassRoomViewBoards::setBbStatus(const std::shared_ptr<KQBlankBoardStatus> &status)
{
    if (KoCoursewareScrollView *view = area())
        view->setBbStatus(status);
}

void KoClassRoomViewBoards::updateBlankBoardContent(const std::shared_ptr<KQBlankBoardStatus> &status, bool isFlipPage)
{
    if (KoCoursewareScrollView *view = area())
        view->updateBlankBoardContent(status, isFlipPage);
}

int KoClassRoomViewBoards::coursewraeCount() const
{
    // With no root view or no list, the count reads 0.
    return list() ? list()->coursewraeCount() : 0;
}

void KoClassRoomViewBoards::reloadData()
{
    if (KoCoursewareListView *view = list())
        view->reloadData();
}

void KoClassRoomViewBoards::resetLastSelectedCourseware()
{
    if (KoCoursewareListView *view = list())
        view->resetLastSelectedCourseware();
}

int KoClassRoomViewBoards::currentBBCount() const
{
    // With no tabs, the count reads 0 rather than a stale value.
    return tabs() ? tabs()->currentBBCount() : 0;
}

void KoClassRoomViewBoards::resetLastSelectedBBItemState(bool selected)
{
    if (KoAddBlankBoardHeaderView *view = tabs())
        view->resetLastSelectedBBItemState(selected);
}

void KoClassRoomViewBoards::setAvailableBBSCount(int count)
{
    if (KoAddBlankBoardHeaderView *view = tabs())
        view->setAvailableBBSCount(count);
}
