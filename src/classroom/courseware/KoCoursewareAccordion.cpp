/*
 * Holds the sections of the courseware list as data. m_dataSource and m_blankBoards are parallel
 * lists, with one board per courseware at the same index. m_currentOpenSection records the open
 * section, -1 for none. The selection path closes every other section, so at most one stays open
 * after it. Header, page and remove clicks have the listener save the board shown so far, hand the
 * chosen board on through handOn, and ask for sections or items to be redrawn.
 */
#include "classroom/courseware/KoCoursewareAccordion.h"

#include "courses/KoCoursewareInfo.h"

KoCoursewareAccordion::KoCoursewareAccordion(Listener *listener, BoardFactory makeBoard)
    : m_listener(listener)
    , m_makeBoard(std::move(makeBoard))
{
}

bool KoCoursewareAccordion::isContainsCoursewareUuid(const QString &uuid) const
{
    for (const CoursewarePtr &courseware : m_dataSource) {
        if (courseware->coursewareUuid == uuid)
            return true;
    }
    return false;
}

int KoCoursewareAccordion::numberOfItemsInSection(int section) const
{
    if (section < 0 || section >= m_dataSource.size())
        return 0;
    const CoursewarePtr &courseware = m_dataSource[section];
    // A closed section has no rows, so the list draws pages only for the open one.
    return courseware->isOpen ? int(courseware->coursewarePages.size()) : 0;
}

void KoCoursewareAccordion::handOn(const BoardPtr &board)
{
    // Held weakly, so a board removed with its section no longer resolves in
    // resetLastSelectedCourseware.
    m_lastSelectedBBStatus = board;
    m_listener->didSelectBlankBoard(board);
}

void KoCoursewareAccordion::addNewCourseware(const CoursewarePtr &courseware)
{
    // A courseware is held once: a second section of it would split its boards.
    if (!courseware || isContainsCoursewareUuid(courseware->coursewareUuid))
        return;
    // The board is appended first so it shares its index with the courseware appended below.
    m_blankBoards.append(m_makeBoard(courseware));
    courseware->isOpen = true;
    // Saves the board shown so far before page 0 of the new courseware is selected and its board
    // shown.
    m_listener->currentBlankBoardShouldSaveStatus();
    courseware->selectedPageNumber(0);
    m_dataSource.append(courseware);
    m_listener->reloadSections();
    coursewareListViewDidSlecectedCoursewareInfo(courseware);
}

void KoCoursewareAccordion::reloadData()
{
    if (m_currentOpenSection >= 0)
        m_listener->reloadSections();
}

void KoCoursewareAccordion::resetLastSelectedCourseware()
{
    const BoardPtr last = m_lastSelectedBBStatus.lock();
    // The board's index is its section's index, since both lists change together.
    const qsizetype position = last ? m_blankBoards.indexOf(last) : -1;
    // A board that is gone or was never set falls back to the last section.
    if (position < 0) {
        selectedLastCourseware();
        return;
    }
    m_dataSource[position]->isOpen = true;
    coursewareListViewDidSlecectedCoursewareInfo(m_dataSource[position]);
}

void KoCoursewareAccordion::selectedLastCourseware()
{
    if (m_dataSource.isEmpty()) {
        // With no sections, a null board is handed on.
        coursewareListViewDidSlecectedCoursewareInfo(nullptr);
        return;
    }
    m_dataSource.last()->isOpen = true;
    coursewareListViewDidSlecectedCoursewareInfo(m_dataSource.last());
}

void KoCoursewareAccordion::coursewareSectionHeaderDidClick(int section)
{
    if (section < 0 || section >= m_dataSource.size())
        return;
    const CoursewarePtr courseware = m_dataSource[section];
    // Clicking an open header closes it, and the call below then hands no board on and sets the
    // open section to -1.
    courseware->isOpen = !courseware->isOpen;
    coursewareListViewDidSlecectedCoursewareInfo(courseware);
}

void KoCoursewareAccordion::coursewareListViewDidSlecectedCoursewareInfo(const CoursewarePtr &courseware)
{
    if (!courseware) {
        handOn(nullptr);
        return;
    }
    const int position = int(m_dataSource.indexOf(courseware));
    // A courseware not in the list changes nothing.
    if (position < 0)
        return;
    if (courseware->isOpen) {
        m_listener->currentBlankBoardShouldSaveStatus();
        // Only an opened section hands its board on.
        handOn(m_blankBoards[position]);
    }
    m_currentOpenSection = courseware->isOpen ? position : -1;
    for (const CoursewarePtr &other : m_dataSource) {
        if (other != courseware)
            other->isOpen = false;
    }
    m_listener->reloadSections();
    if (courseware->isOpen)
        m_listener->scrollToSelectedPage(position);
}

void KoCoursewareAccordion::coursewareItemDidClick(int item)
{
    // Ignored with no open section, or with a page index out of range.
    if (m_currentOpenSection < 0 || item < 0 || item >= numberOfItemsInSection(m_currentOpenSection))
        return;
    const int section = m_currentOpenSection;
    const CoursewarePtr &courseware = m_dataSource[section];
    const BoardPtr &board = m_blankBoards[section];
    const qint64 old = courseware->selectedPageNum();
    if (old == item) {
        // The selected page again: only a blank board shown in its place
        // makes the page come back.
        if (m_listener->currentBlankBoardIsCourseware())
            return;
        m_listener->currentBlankBoardShouldSaveStatus();
        handOn(board);
        return;
    }
    m_listener->currentBlankBoardShouldSaveStatus();
    courseware->selectedPageNumber(item);
    QList<int> changed{item};
    // Below 0 means no page was selected before; moving from page 2 to 5 reloads rows 5 and 2.
    if (old >= 0)
        changed.append(int(old));
    m_listener->reloadItems(section, changed);
    handOn(board);
}

void KoCoursewareAccordion::coursewareSectionHeaderRemoveCourseware(int section)
{
    if (section < 0 || section >= m_dataSource.size())
        return;
    // The open courseware is kept by pointer, because removing an earlier section shifts its
    // index.
    const CoursewarePtr open = m_currentOpenSection >= 0 ? m_dataSource[m_currentOpenSection] : nullptr;
    const BoardPtr removed = m_blankBoards.takeAt(section);
    m_dataSource.removeAt(section);
    m_listener->reloadSections();
    if (section == m_currentOpenSection) {
        m_currentOpenSection = -1;
        selectedLastCourseware();
    } else if (open) {
        // Example: the open section is 3 and section 1 is removed, so the open section becomes 2.
        m_currentOpenSection = int(m_dataSource.indexOf(open));
    }
    if (m_dataSource.isEmpty())
        m_currentOpenSection = -1;
    // The listener hears of the removed board last, after the lists and the open section are
    // settled.
    m_listener->didRemoveBlankBoard(removed);
}
