#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class KQBlankBoardStatus;
class KoCoursewareInfo;

// The courseware list without widgets: the coursewares opened in the lesson,
// one section each in the order added, each with its own board state at the
// same position; at most one section open (an accordion); and which board
// state was last handed on. The list view drives it and draws what it says.
//
// A courseware is one shared object with its board state, so the page
// selected here is the page that board shows.
class KoCoursewareAccordion
{
public:
    // What the accordion tells the list view: the classroom's messages first,
    // then the view's own work.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual bool currentBlankBoardIsCourseware() = 0;
        virtual void currentBlankBoardShouldSaveStatus() = 0;
        // The board state to show; nullptr: none.
        virtual void didSelectBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &status) = 0;
        virtual void didRemoveBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &status) = 0;
        // Sections and cells are to be drawn again.
        virtual void reloadSections() = 0;
        // The cells of these pages of the section are to be drawn again.
        virtual void reloadItems(int section, const QList<int> &items) = 0;
        // The section was opened: bring its selected page (or its first page)
        // into view a moment later.
        virtual void scrollToSelectedPage(int section) = 0;
    };

    using CoursewarePtr = std::shared_ptr<KoCoursewareInfo>;
    using BoardPtr = std::shared_ptr<KQBlankBoardStatus>;
    // Makes the board state of a courseware added to the list.
    using BoardFactory = std::function<BoardPtr(const CoursewarePtr &courseware)>;

    KoCoursewareAccordion(Listener *listener, BoardFactory makeBoard);

    const QList<CoursewarePtr> &dataSource() const { return m_dataSource; }
    const QList<BoardPtr> &blankBoards() const { return m_blankBoards; }
    int currentOpenSection() const { return m_currentOpenSection; }
    BoardPtr lastSelectedBBStatus() const { return m_lastSelectedBBStatus.lock(); }

    int coursewraeCount() const { return int(m_dataSource.size()); }
    bool isContainsCoursewareUuid(const QString &uuid) const;
    // Cells in a section: the courseware's pages while it is open, else none.
    int numberOfItemsInSection(int section) const;

    // Appends the courseware, selects its first page and opens it; nothing
    // when it holds that courseware already.
    void addNewCourseware(const CoursewarePtr &courseware);
    // Reloads the sections, only while one is open.
    void reloadData();
    // Opens the courseware of the board state last handed on again, or the
    // last courseware when that board state is gone.
    void resetLastSelectedCourseware();
    void selectedLastCourseware();

    // A click on the header of a section: opens it, or closes it when open.
    void coursewareSectionHeaderDidClick(int section);
    // The header's remove button.
    void coursewareSectionHeaderRemoveCourseware(int section);
    // A click on a page cell of the open section.
    void coursewareItemDidClick(int item);

    // After the courseware's open flag was set: hands its board state on when
    // it is open, and closes every other section. nullptr hands nil on.
    void coursewareListViewDidSlecectedCoursewareInfo(const CoursewarePtr &courseware);

private:
    void handOn(const BoardPtr &board);

    Listener *m_listener;
    BoardFactory m_makeBoard;
    QList<CoursewarePtr> m_dataSource;
    QList<BoardPtr> m_blankBoards;
    int m_currentOpenSection = -1;
    std::weak_ptr<KQBlankBoardStatus> m_lastSelectedBBStatus;
};
