/*
 * Turns the number-only KoBlankBoardTabs into widgets. The view is the tabs' listener: it makes a
 * KOBlankBoardItem with a fresh board on tabMade and deletes it on tabRemoved. It is also each
 * item's delegate for close clicks. Add, tab and close clicks go into m_tabs, which calls back
 * here. layoutItems then moves each item to the frame of its position, sliding visible ones, and
 * places or hides the add button. updateLooks copies the tabs' itemSelected flags onto the items,
 * and board choices go on to the delegate.
 */
#include "classroom/courseware/KoAddBlankBoardHeaderView.h"

#include "classroom/courseware/KOBlankBoardItem.h"
#include "classroom/courseware/KoAddBlankBoardHeaderViewDelegate.h"
#include "ui/BackgroundColor.h"
#include "ui/ColorCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/ViewLayout.h"
#include "whiteboard/KQBlankBoardStatus.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

KoAddBlankBoardHeaderView::KoAddBlankBoardHeaderView(QWidget *parent, BoardFactory makeBoard)
    : KoFlippedView(parent)
    , m_makeBoard(makeBoard ? std::move(makeBoard) : [] { return std::make_shared<KQBlankBoardStatus>(); })
{
}

KoAddBlankBoardHeaderView::~KoAddBlankBoardHeaderView() = default;

void KoAddBlankBoardHeaderView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    // Starts with room for every pooled number; setAvailableBBSCount can lower it later.
    m_tabs.setAvailableBBSCount(KoBlankBoardTabs::kPoolSize);
    BackgroundColor::setBackgroundColor(this, ColorCustom::rgbColor(50, 55, 75));

    m_addBtn = new KoBaseButton(this);
    m_addBtn->setTag(kAddButtonTag);
    m_addBtn->setBackgroundColor(ColorCustom::rgbColor(30, 32, 42));
    // Two sizes in one title: our own fixed text, so rich text is safe here.
    auto *title = new QLabel(m_addBtn);
    title->setTextFormat(Qt::RichText);
    title->setText(QStringLiteral("<span style=\"font-size:14px; color:white\">新建白板</span>"
                                  "<span style=\"font-size:22px; color:white\"> +</span>"));
    title->setAlignment(Qt::AlignCenter);
    // Clicks pass through the label to the button beneath, so the whole button area adds a board.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *layout = new QVBoxLayout(m_addBtn);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    connect(m_addBtn, &QAbstractButton::clicked, this, &KoAddBlankBoardHeaderView::addNewBlankBoard);
    // With no tabs yet, this puts the add button at position 0.
    layoutItems();
}

void KoAddBlankBoardHeaderView::setAvailableBBSCount(int count)
{
    m_tabs.setAvailableBBSCount(count);
    layoutItems();
}

void KoAddBlankBoardHeaderView::resetLastSelectedBBItemState(bool selected)
{
    m_tabs.resetLastSelectedBBItemState(selected);
    updateLooks();
}

void KoAddBlankBoardHeaderView::setUserInteractionState(bool state)
{
    KoFlippedView::setUserInteractionState(state);
    setAttribute(Qt::WA_TransparentForMouseEvents, !state);
}

void KoAddBlankBoardHeaderView::addNewBlankBoard()
{
    // 0 means every number is in use: nothing changed, so no relayout.
    if (m_tabs.addNewBlankBoard() != 0)
        layoutItems();
}

void KoAddBlankBoardHeaderView::selectBlankBoard(KOBlankBoardItem *item)
{
    // A null item passes 0, which matches no tab: the selection stays as it was, yet the delegate
    // receives a null board.
    m_tabs.selectBlankBoard(item ? item->tag() : 0);
    updateLooks();
}

void KoAddBlankBoardHeaderView::blankBoardItemDelete(KOBlankBoardItem *item)
{
    // The tabs call tabRemoved, and tabSelected when needed, before this relayout slides the rest
    // to the left.
    m_tabs.blankBoardItemDelete(item->tag());
    layoutItems();
}

QList<KOBlankBoardItem *> KoAddBlankBoardHeaderView::items() const
{
    QList<KOBlankBoardItem *> ordered;
    // The order follows m_tabs, which is sorted by tag; a tag whose widget is gone yields nullptr.
    for (const KoBlankBoardTabs::Tab &tab : m_tabs.tabs())
        ordered.append(m_items.value(tab.tag));
    return ordered;
}

KOBlankBoardItem *KoAddBlankBoardHeaderView::lastSelectedItem() const
{
    return m_items.value(m_tabs.selectedTag());
}

bool KoAddBlankBoardHeaderView::currentBlankBoardIsCourseware()
{
    return m_delegate && m_delegate->currentBlankBoardIsCourseware();
}

void KoAddBlankBoardHeaderView::tabMade(int tag)
{
    // Called inside m_tabs.addNewBlankBoard before the selection, so the widget exists when
    // tabSelected looks it up.
    auto *item = new KOBlankBoardItem(m_makeBoard(), this);
    item->setTag(tag);
    item->setDelegate(this);
    // The connection ends when the item, its sender, is destroyed.
    connect(item, &QAbstractButton::clicked, this, [this, item] { selectBlankBoard(item); });
    m_items.insert(tag, item);
    // A new tab appears in its place; the others slide.
    ViewLayout::setFrame(item, KoBlankBoardTabs::itemFrame(m_tabs.positionOfTag(tag)));
    item->show();
}

void KoAddBlankBoardHeaderView::tabRemoved(int tag)
{
    // The click that closes the tab comes from inside it: delete it later,
    // but drop its board now.
    if (QPointer<KOBlankBoardItem> item = m_items.take(tag)) {
        item->hide();
        item->setDelegate(nullptr);
        item->releaseBbStatus();
        item->deleteLater();
    }
}

void KoAddBlankBoardHeaderView::tabSelected(int tag)
{
    // Looks are synced even when no delegate is set.
    updateLooks();
    if (!m_delegate)
        return;
    KOBlankBoardItem *item = m_items.value(tag);
    // A tag with no widget, 0 included, reaches the delegate as a null board.
    m_delegate->addBlankBoardHeaderView(this, item ? item->bbStatus() : nullptr);
}

void KoAddBlankBoardHeaderView::noTabLeft()
{
    if (m_delegate)
        m_delegate->addBlankBoardHeaderViewHasNoBlanBoard(this);
}

void KoAddBlankBoardHeaderView::tabAdded(int)
{
    if (m_delegate)
        m_delegate->addBlankBoardHeaderViewAddANewBlankBoard(this);
}

void KoAddBlankBoardHeaderView::updateLooks()
{
    for (const KoBlankBoardTabs::Tab &tab : m_tabs.tabs()) {
        // Only items whose look differs from their tab's flag are redrawn.
        if (KOBlankBoardItem *item = m_items.value(tab.tag); item && item->itemSelected() != tab.itemSelected)
            item->setItemSelected(tab.itemSelected);
    }
}

void KoAddBlankBoardHeaderView::resizeEvent(QResizeEvent *event)
{
    KoFlippedView::resizeEvent(event);
    layoutItems();
}

void KoAddBlankBoardHeaderView::layoutItems()
{
    const QList<KOBlankBoardItem *> ordered = items();
    for (int position = 0; position < ordered.size(); ++position) {
        // Skips tags whose widget is already gone.
        if (ordered[position])
            moveTo(ordered[position], KoBlankBoardTabs::itemFrame(position));
    }
    if (!m_addBtn)
        return;
    // With 3 allowed and 2 tabs, the button goes to x 206 (103 + 100 + 3) and shows; with 3 tabs
    // it waits at x 206, hidden.
    moveTo(m_addBtn, m_tabs.addButtonFrame());
    m_addBtn->setHidden(m_tabs.isAddButtonHidden());
}

void KoAddBlankBoardHeaderView::moveTo(QWidget *view, const QRectF &frame)
{
    const QRect target = frame.toRect();
    // A running slide is the view's direct child QPropertyAnimation; it deletes itself when it
    // stops.
    auto *running = view->findChild<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    // Already heading for the target: the slide keeps running, so repeated layouts don't restart
    // it.
    if (running && running->endValue().toRect() == target)
        return;
    // Deleting the old slide stops it, so the old and the new move don't both drive the geometry.
    delete running;
    // Zero duration, a hidden view or a change of size jumps straight to the frame; only pure
    // moves slide.
    if (m_animationMs <= 0 || !view->isVisible() || view->geometry().size() != target.size()) {
        view->setGeometry(target);
        return;
    }
    auto *slide = new QPropertyAnimation(view, "geometry", view);
    slide->setDuration(m_animationMs);
    slide->setEndValue(target);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}
