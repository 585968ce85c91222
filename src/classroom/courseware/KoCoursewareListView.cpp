/*
 * Shows the courseware accordion as widgets. The accordion keeps which coursewares there are and
 * which section is open, and calls back through its Listener; this view forwards those calls to
 * its own delegate or answers them by rebuilding headers and cells. Headers and cells are children
 * of a plain document widget whose size and frames come from the sticky-header flow layout, and
 * layoutElements must run after the counts change so the layout matches the accordion. Clicks on
 * cells and headers go back to the accordion as indices, and pointer moves over the watched
 * widgets recolour the visible cells.
 */
#include "classroom/courseware/KoCoursewareListView.h"

#include "classroom/courseware/KoCoursewareItem.h"
#include "classroom/courseware/KoCoursewareListViewDelegate.h"
#include "classroom/courseware/KoCoursewareSectionHeader.h"
#include "ui/BackgroundColor.h"
#include "ui/ColorCustom.h"
#include "ui/KoCreatable.h"
#include "ui/ViewLayout.h"
#include "whiteboard/FlippedClipView.h"
#include "whiteboard/KQBlankBoardStatus.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

KoCoursewareAccordion::BoardFactory orDefault(KoCoursewareAccordion::BoardFactory makeBoard)
{
    // An empty factory falls back to a board made from the courseware by
    // blankBoardWithCoursewareInfo, so the accordion always gets a callable factory.
    if (makeBoard)
        return makeBoard;
    return [](const KoCoursewareInfoPtr &courseware) { return KQBlankBoardStatus::blankBoardWithCoursewareInfo(courseware); };
}

} // namespace

KoCoursewareListView::KoCoursewareListView(const QRectF &frame, QWidget *parent,
                                           KoCoursewareAccordion::BoardFactory makeBoard)
    : FlippedScrollView(frame, parent)
    , m_accordion(this, orDefault(std::move(makeBoard)))
{
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The document widget is not resizable because layoutElements sizes it itself, to the layout's
    // content height.
    setWidgetResizable(false);
    m_collectionView = new QWidget;
    m_collectionView->setFocusPolicy(Qt::NoFocus);
    BackgroundColor::setBackgroundColor(m_collectionView, ColorCustom::rgbColor(224, 224, 224));
    setWidget(m_collectionView);
    BackgroundColor::setBackgroundColor(viewport(), ColorCustom::rgbColor(224, 224, 224));
    // Hover is tracked on the viewport and the document widget, and later on each header and cell,
    // because each of them receives its own mouse moves.
    watchPointer(viewport());
    watchPointer(m_collectionView);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { pinHeaders(); });
    layoutElements();
}

KoCoursewareListView::~KoCoursewareListView() = default;

QList<KoCoursewareSectionHeader *> KoCoursewareListView::headers() const
{
    QList<KoCoursewareSectionHeader *> found;
    for (const QPointer<KoCoursewareSectionHeader> &header : m_headers)
        found.append(header);
    return found;
}

QList<KoCoursewareItem *> KoCoursewareListView::visibleItems() const
{
    // This is the visible band in document coordinates: it starts at the scroll offset and is as
    // tall as the viewport.
    const QRect visible(QPoint(0, verticalScrollBar()->value()), viewport()->size());
    QList<KoCoursewareItem *> found;
    for (const QPointer<KoCoursewareItem> &item : m_items) {
        if (item && item->geometry().intersects(visible))
            found.append(item);
    }
    return found;
}

void KoCoursewareListView::watchPointer(QWidget *view)
{
    view->setMouseTracking(true);
    view->installEventFilter(this);
}

bool KoCoursewareListView::eventFilter(QObject *watched, QEvent *event)
{
    // For Enter, the cursor's global place is read instead of taking a position from the event;
    // the event is never consumed and goes on to the base filter.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (event->type() == QEvent::MouseMove)
            updataItembgColorWith(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        else
            updataItembgColorWith(QCursor::pos());
    }
    return FlippedScrollView::eventFilter(watched, event);
}

void KoCoursewareListView::leaveEvent(QEvent *event)
{
    FlippedScrollView::leaveEvent(event);
    resetItemLooks();
}

void KoCoursewareListView::updataItembgColorWith(const QPoint &globalPosition)
{
    if (m_accordion.currentOpenSection() < 0)
        return;
    for (KoCoursewareItem *item : visibleItems()) {
        // The selected look wins over the hover look, so a selected page under the pointer stays
        // selected.
        if (item->coursewarePageInfo() && item->coursewarePageInfo()->isSelected)
            item->selectedState();
        else if (item->rect().contains(item->mapFromGlobal(globalPosition)))
            item->itemHightLightState();
        else
            item->normalState();
    }
}

void KoCoursewareListView::resetItemLooks()
{
    if (m_accordion.currentOpenSection() < 0)
        return;
    for (KoCoursewareItem *item : visibleItems()) {
        if (item->coursewarePageInfo() && item->coursewarePageInfo()->isSelected)
            item->selectedState();
        else
            item->normalState();
    }
}

bool KoCoursewareListView::currentBlankBoardIsCourseware()
{
    return m_delegate && m_delegate->currentBlankBoardIsCourseware();
}

void KoCoursewareListView::currentBlankBoardShouldSaveStatus()
{
    if (m_delegate)
        m_delegate->currentBlankBoardShouldSaveStatus();
}

void KoCoursewareListView::didSelectBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &status)
{
    if (m_delegate)
        m_delegate->didSelectBlankBoard(this, status);
}

void KoCoursewareListView::didRemoveBlankBoard(const std::shared_ptr<KQBlankBoardStatus> &status)
{
    if (m_delegate)
        m_delegate->didRemoveBlankBoard(this, status);
}

void KoCoursewareListView::reloadSections()
{
    // Headers and cells are made anew from the coursewares; a click that
    // led here comes from one of them, so the old ones go later.
    for (const QPointer<KoCoursewareSectionHeader> &header : std::as_const(m_headers)) {
        if (header) {
            header->hide();
            // The delegate is cleared so a header awaiting deletion can no longer report a click
            // into the rebuilt list.
            header->setDelegate(nullptr);
            header->deleteLater();
        }
    }
    for (const QPointer<KoCoursewareItem> &item : std::as_const(m_items)) {
        if (item) {
            item->hide();
            item->setDelegate(nullptr);
            item->deleteLater();
        }
    }
    m_headers.clear();
    m_items.clear();

    const QList<KoCoursewareInfoPtr> &coursewares = m_accordion.dataSource();
    for (int section = 0; section < coursewares.size(); ++section) {
        auto *header = new KoCoursewareSectionHeader(m_collectionView);
        header->setCoursewareInfo(coursewares[section]);
        header->setDelegate(this);
        watchPointer(header);
        m_headers.append(header);
        // Closed sections report no items, so only the open section gets cells and m_items indexes
        // the open section's pages directly.
        for (int item = 0; item < m_accordion.numberOfItemsInSection(section); ++item) {
            const KoCoursewarePageInfoPtr &page = coursewares[section]->coursewarePages[item];
            // A page without a number gets its 1-based place, so the third page shows "3".
            if (page && page->pageNum.isEmpty())
                page->pageNum = QString::number(item + 1);
            auto *cell = ::create<KoCoursewareItem>(m_collectionView.data());
            cell->setCoursewarePageInfo(page);
            cell->setDelegate(this);
            watchPointer(cell);
            m_items.append(cell);
        }
    }
    // Frames are set before the widgets are shown, and headers are raised last so a pinned header
    // covers the cells scrolling under it.
    layoutElements();
    for (const QPointer<KoCoursewareItem> &item : std::as_const(m_items))
        item->show();
    for (const QPointer<KoCoursewareSectionHeader> &header : std::as_const(m_headers)) {
        header->show();
        header->raise();
    }
}

void KoCoursewareListView::reloadItems(int section, const QList<int> &items)
{
    // Only the open section has cells; the item indices are used directly as indices into m_items,
    // and out-of-range ones are skipped.
    if (section != m_accordion.currentOpenSection())
        return;
    for (int item : items) {
        // Setting the same page again redraws its number, look and thumbnail.
        if (item >= 0 && item < m_items.size() && m_items[item])
            m_items[item]->setCoursewarePageInfo(m_items[item]->coursewarePageInfo());
    }
}

void KoCoursewareListView::scrollToSelectedPage(int section)
{
    // The courseware, not its index, is captured and looked up again when the timer fires, because
    // sections can be added or removed in between.
    const KoCoursewareInfoPtr courseware = m_accordion.dataSource().value(section);
    QTimer::singleShot(kScrollDelayMs, this, [this, courseware] {
        const int section = int(m_accordion.dataSource().indexOf(courseware));
        // The courseware must still be listed, open and have pages, or nothing scrolls.
        if (section < 0 || !courseware->isOpen || courseware->coursewarePages.isEmpty())
            return;
        const qint64 selected = courseware->selectedPageNum();
        // With no selected page (a negative number), the first page is used.
        const auto cell = m_layout.itemAttributes(section, selected >= 0 ? int(selected) : 0);
        if (!cell)
            return;
        // Centred on the selected page, or the first page at the top.
        const qreal target = selected >= 0 ? cell->frame.center().y() - viewport()->height() / 2.0 : cell->frame.top();
        // For example, a selected cell centred at y 500 in a 300-high viewport gives 350; the
        // result is clamped between 0 and the scroll bar's maximum.
        verticalScrollBar()->setValue(std::clamp(qRound(target), 0, verticalScrollBar()->maximum()));
    });
}

void KoCoursewareListView::coursewareItemDidClick(KoCoursewareItem *item)
{
    // The cell's position in m_items is its page index in the open section.
    const qsizetype index = m_items.indexOf(item);
    if (index >= 0)
        m_accordion.coursewareItemDidClick(int(index));
}

void KoCoursewareListView::coursewareSectionHeaderDidClick(KoCoursewareSectionHeader *header)
{
    // Headers are matched by their courseware rather than by position, so a header from before a
    // rebuild still finds its current section or is ignored.
    const qsizetype section = m_accordion.dataSource().indexOf(header->coursewareInfo());
    if (section >= 0)
        m_accordion.coursewareSectionHeaderDidClick(int(section));
}

void KoCoursewareListView::coursewareSectionHeaderRemoveCourseware(KoCoursewareSectionHeader *header)
{
    const qsizetype section = m_accordion.dataSource().indexOf(header->coursewareInfo());
    if (section >= 0)
        m_accordion.coursewareSectionHeaderRemoveCourseware(int(section));
}

void KoCoursewareListView::resizeEvent(QResizeEvent *event)
{
    FlippedScrollView::resizeEvent(event);
    layoutElements();
}

void KoCoursewareListView::layoutElements()
{
    QList<int> counts;
    for (int section = 0; section < m_accordion.coursewraeCount(); ++section)
        counts.append(m_accordion.numberOfItemsInSection(section));
    const qreal width = viewport()->width();
    m_layout.prepareLayout(width, counts);
    // The document is at least as tall as the viewport, so its background fills a short list.
    m_collectionView->resize(qRound(width), qRound(std::max<qreal>(m_layout.collectionViewContentSize().height(),
                                                                   viewport()->height())));
    const int open = m_accordion.currentOpenSection();
    for (int item = 0; item < m_items.size(); ++item) {
        // Cells take the frames of the open section; with no open section (-1), the layout returns
        // none and nothing moves.
        if (const auto attributes = m_layout.itemAttributes(open, item))
            ViewLayout::setFrame(m_items[item], attributes->frame);
    }
    pinHeaders();
}

void KoCoursewareListView::pinHeaders()
{
    const qreal top = verticalScrollBar()->value();
    const QRectF visible(0, top, viewport()->width(), viewport()->height());
    // First, every header goes back to its place in the flow, so headers scrolled out of view do
    // not stay pinned.
    for (int section = 0; section < m_headers.size(); ++section) {
        if (const auto header = m_layout.headerAttributes(section))
            ViewLayout::setFrame(m_headers[section], header->frame);
    }
    // Then the headers of sections that touch the visible band get their pinned place and are
    // raised above the cells.
    for (const KoStickyHeaderFlowLayout::Attributes &attributes : m_layout.layoutAttributesForElementsInRect(visible, top)) {
        if (attributes.kind == KoStickyHeaderFlowLayout::Attributes::Kind::Header
            && attributes.section < m_headers.size()) {
            ViewLayout::setFrame(m_headers[attributes.section], attributes.frame);
            m_headers[attributes.section]->raise();
        }
    }
}
