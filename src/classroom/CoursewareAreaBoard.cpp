/*
 * Adapts a KoCoursewareScrollView to the board switcher's KoCoursewareBoardArea interface by
 * forwarding each call through a QPointer. Once the scroll view is destroyed, the requests do
 * nothing and the questions answer false or an empty uuid.
 */
#include "classroom/CoursewareAreaBoard.h"

#include "whiteboard/KoCoursewareScrollView.h"

CoursewareAreaBoard::CoursewareAreaBoard(KoCoursewareScrollView *area)
    : m_area(area)
{
}

void CoursewareAreaBoard::saveCurrentBlanBoardStatus()
{
    if (m_area)
        m_area->saveCurrentBlanBoardStatus();
}

bool CoursewareAreaBoard::currentBBIsCourseware() const
{
    return m_area && m_area->currentBBIsCourseware();
}

QString CoursewareAreaBoard::currentBBCoursewareUuid() const
{
    return m_area ? m_area->currentBBCoursewareUuid() : QString();
}

void CoursewareAreaBoard::setBbStatus(const std::shared_ptr<KQBlankBoardStatus> &status)
{
    if (m_area)
        m_area->setBbStatus(status);
}

void CoursewareAreaBoard::updateBlankBoardContent(const std::shared_ptr<KQBlankBoardStatus> &status, bool isFlipPage)
{
    if (m_area)
        m_area->updateBlankBoardContent(status, isFlipPage);
}
