#pragma once

#include "classroom/courseware/KoCoursewareAccordion.h"
#include "classroom/courseware/KoCoursewareItemDelegate.h"
#include "classroom/courseware/KoCoursewareSectionHeaderDelegate.h"
#include "classroom/courseware/KoStickyHeaderFlowLayout.h"
#include "courses/KoCoursewareInfo.h"
#include "whiteboard/FlippedScrollView.h"

#include <QPointer>

class KoCoursewareItem;
class KoCoursewareListViewDelegate;
class KoCoursewareSectionHeader;

// The classroom's list of the coursewares opened in the lesson: an accordion
// with one section per courseware, headed by its name, and under the one open
// section a wrapping grid of page thumbnails. Choosing a page or opening a
// section hands that courseware's board state to the delegate; the headers
// stay pinned to the visible top while their section scrolls under them.
class KoCoursewareListView : public FlippedScrollView, private KoCoursewareAccordion::Listener,
                             private KoCoursewareItemDelegate, private KoCoursewareSectionHeaderDelegate
{
    Q_OBJECT

public:
    static constexpr int kScrollDelayMs = 1;

    // Every courseware added gets its board state from the factory; by
    // default a board fitted to the courseware's first page.
    explicit KoCoursewareListView(const QRectF &frame = QRectF(), QWidget *parent = nullptr,
                                  KoCoursewareAccordion::BoardFactory makeBoard = {});
    ~KoCoursewareListView() override;

    // Held weakly: the delegate clears itself before it goes.
    void setDelegate(KoCoursewareListViewDelegate *delegate) { m_delegate = delegate; }
    KoCoursewareListViewDelegate *delegate() const { return m_delegate; }

    int coursewraeCount() const { return m_accordion.coursewraeCount(); }
    bool isContainsCoursewareUuid(const QString &uuid) const { return m_accordion.isContainsCoursewareUuid(uuid); }
    void addNewCourseware(const KoCoursewareInfoPtr &courseware) { m_accordion.addNewCourseware(courseware); }
    void reloadData() { m_accordion.reloadData(); }
    void resetLastSelectedCourseware() { m_accordion.resetLastSelectedCourseware(); }

    const KoCoursewareAccordion &accordion() const { return m_accordion; }
    // The document view that holds the headers and cells.
    QWidget *collectionView() const { return m_collectionView; }
    QList<KoCoursewareSectionHeader *> headers() const;
    QList<KoCoursewareItem *> visibleItems() const;

    // The looks by the pointer's place (in global coordinates), and the looks
    // without it once it has left.
    void updataItembgColorWith(const QPoint &globalPosition);
    void resetItemLooks();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // KoCoursewareAccordion::Listener
    bool currentBlankBoardIsCourseware() override;
    void currentBlankBoardShouldSaveStatus() override;
    void didSelectBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &status) override;
    void didRemoveBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &status) override;
    void reloadSections() override;
    void reloadItems(int section, const QList<int> &items) override;
    void scrollToSelectedPage(int section) override;
    // KoCoursewareItemDelegate, KoCoursewareSectionHeaderDelegate
    void coursewareItemDidClick(KoCoursewareItem *item) override;
    void coursewareSectionHeaderDidClick(KoCoursewareSectionHeader *header) override;
    void coursewareSectionHeaderRemoveCourseware(KoCoursewareSectionHeader *header) override;

    void layoutElements();
    void pinHeaders();
    void watchPointer(QWidget *view);

    KoCoursewareAccordion m_accordion;
    KoCoursewareListViewDelegate *m_delegate = nullptr;
    KoStickyHeaderFlowLayout m_layout;
    QPointer<QWidget> m_collectionView;
    QList<QPointer<KoCoursewareSectionHeader>> m_headers;
    QList<QPointer<KoCoursewareItem>> m_items; // the open section's cells
};
