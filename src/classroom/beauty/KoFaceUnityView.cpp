/*
 * Runs the face-effect panel: construction turns the chooser's name lists into shared item infos,
 * one group per tab, and setUpSubViews builds the hint label, tab bar and scrolling strip, then
 * picks tab 0. A tab choice copies that group into m_dataSource and reloadData refills the strip.
 * A cell click updates the shared isSelected flags and m_groupSelectIndex, tells the chooser to
 * load, drop or reshape, and reloads. Hints show through a single-shot timer that hides them
 * again.
 */
#include "classroom/beauty/KoFaceUnityView.h"

#include "classroom/beauty/FUItemChooser.h"
#include "classroom/beauty/FUManager.h"
#include "classroom/beauty/KoFaceTitleView.h"
#include "foundation/Threads.h"
#include "ui/BackgroundColor.h"
#include "ui/KoLabel.h"
#include "ui/ViewLayout.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Cell layout of the strip.
constexpr int kSpacing = 10;
constexpr int kInsetTop = 2, kInsetLeft = 5, kInsetRight = 2;
constexpr int kStripHeight = 38;
constexpr int kTabBarTop = 60, kTabBarHeight = 30;
constexpr int kHintHeight = 20;

// The strip scrolls sideways under the mouse wheel.
class HorizontalScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        QScrollBar *bar = horizontalScrollBar();
        // One wheel notch down (angle delta y = −120) adds 30 to the bar, moving toward the
        // strip's end; a horizontal delta, when present, is used in place of the vertical one.
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 4);
        event->accept();
    }
};

} // namespace

KoFaceUnityView::KoFaceUnityView(FUItemChooser *chooser, QWidget *parent)
    : KoFlippedView(parent)
    , m_chooser(chooser ? *chooser : FUManager::shareManager())
{
    m_hintTimer.setSingleShot(true);
    m_hintTimer.setInterval(2000);
    connect(&m_hintTimer, &QTimer::timeout, this, &KoFaceUnityView::dismissTipLabel);
    // Every item starts unselected; the infos are shared, so a flag changed through m_dataSource
    // is also seen in its group and survives tab switches.
    for (const QStringList &names : m_chooser.itemsDataSource()) {
        ItemGroup group;
        for (const QString &name : names)
            group << std::make_shared<KoFaceItemInfo>(KoFaceItemInfo{name, false});
        m_items << group;
    }
}

QStringList KoFaceUnityView::tips() const
{
    return {QStringLiteral("做嘟嘴动作"), QStringLiteral("双手比心"), QStringLiteral("单手手指比心"),
            QStringLiteral("双手合十"),   QStringLiteral("竖个拇指"), QStringLiteral("双拳靠近脸颊卖萌"),
            QStringLiteral("比个六")};
}

int KoFaceUnityView::currentTitleIndex() const
{
    return m_titleView ? m_titleView->selectedIndex() : -1;
}

void KoFaceUnityView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    // One entry per tab; -1 means nothing chosen there yet.
    m_groupSelectIndex = {-1, -1, -1};
    BackgroundColor::setBackgroundColor(this, Qt::transparent);

    m_tipsLabel = KoLabel::singleLine(this);
    m_tipsLabel->setAlignment(Qt::AlignCenter);
    QPalette palette = m_tipsLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_tipsLabel->setPalette(palette);
    m_tipsLabel->hide();

    m_titleView = ::create<KoFaceTitleView>(this);
    QPointer<KoFaceUnityView> self(this);
    // The block holds a guarded pointer, so a click after this view is gone does nothing.
    m_titleView->setClickTitleButtonBlock([self](int index) {
        if (self)
            self->selectedTitleAtIndex(index);
    });

    m_scrollView = new HorizontalScrollArea(this);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setFocusPolicy(Qt::NoFocus);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Black at half opacity over the video, whatever the cells cover.
    BackgroundColor::setBackgroundColor(m_scrollView->viewport(), QColor(0, 0, 0, 128));
    m_collectionView = new QWidget;
    m_collectionView->setAttribute(Qt::WA_TranslucentBackground);
    m_scrollView->setWidget(m_collectionView);

    layoutSubviews();
    // Choosing tab 0 goes through faceAction, whose block calls selectedTitleAtIndex(0) and fills
    // the strip with the first group.
    m_titleView->selectedButtonAtIndex(0);
}

void KoFaceUnityView::resizeEvent(QResizeEvent *event)
{
    KoFlippedView::resizeEvent(event);
    layoutSubviews();
}

void KoFaceUnityView::layoutSubviews()
{
    // Resize events may come before setUpSubViews, when there is nothing to place.
    if (!m_titleView)
        return;
    const double w = width();
    ViewLayout::setFrame(m_tipsLabel, QRectF(0, 0, w, kHintHeight));
    ViewLayout::setFrame(m_titleView, QRectF(0, kTabBarTop, w, kTabBarHeight));
    // At the panel's height of 128 the strip takes y 90 to 128, right below the tab bar's 60 to
    // 90.
    ViewLayout::setFrame(m_scrollView, QRectF(0, height() - kStripHeight, w, kStripHeight));
}

QList<KoFaceUnityItem *> KoFaceUnityView::cells() const
{
    QList<KoFaceUnityItem *> cells;
    for (const QPointer<KoFaceUnityItem> &cell : m_cells)
        cells << cell.data();
    return cells;
}

void KoFaceUnityView::reloadData()
{
    if (!m_collectionView)
        return;
    const int count = int(m_dataSource.size());
    // Cells are kept and refilled: a reload runs from inside a cell's own
    // click, so that cell must outlive it.
    while (m_cells.size() > count) {
        KoFaceUnityItem *extra = m_cells.takeLast();
        extra->hide();
        extra->deleteLater();
    }
    while (m_cells.size() < count) {
        auto *cell = new KoFaceUnityItem(m_collectionView);
        cell->setDelegate(this);
        m_cells << cell;
    }
    // Cell i sits at x = 5 + 44·i, so the third cell (i = 2) is at 93.
    for (int i = 0; i < count; ++i) {
        KoFaceUnityItem *cell = m_cells.at(i);
        cell->setPosition(i);
        cell->setItemInfo(m_dataSource.at(i));
        cell->move(kInsetLeft + i * (KoFaceUnityItem::kSize + kSpacing), kInsetTop);
        cell->show();
    }
    // For 3 cells: 5 + 102 + 20 + 2 = 129 pixels wide; for none, 7.
    const int contentWidth = kInsetLeft + count * KoFaceUnityItem::kSize + std::max(0, count - 1) * kSpacing + kInsetRight;
    m_collectionView->resize(contentWidth, kStripHeight);
}

void KoFaceUnityView::selectedTitleAtIndex(int index)
{
    // Only the three tabs are accepted, and only when the chooser supplied a group for that tab.
    if (index < 0 || index > 2 || index >= m_items.size())
        return;
    m_dataSource = m_items.at(index);
    reloadData();
}

void KoFaceUnityView::faceUnityItemWasClicked(KoFaceUnityItem *item)
{
    const int tab = currentTitleIndex();
    if (!item || tab < 0 || tab > 2)
        return;
    const int i = item->position();
    if (i < 0 || i >= m_dataSource.size())
        return;
    const int previous = m_groupSelectIndex.at(tab);
    const std::shared_ptr<KoFaceItemInfo> clicked = m_dataSource.at(i);
    // Tab t's item goes to the chooser's slot t + 1, so tab 0 uses slot 1 and tab 1 slot 2.
    const int slot = tab + 1;

    // Clicking the same item again toggles it on tabs 0 and 1, loading it or destroying its slot;
    // on the face-shape tab it stays chosen and nothing is sent.
    if (i == previous) {
        if (tab != 2) {
            clicked->isSelected = !clicked->isSelected;
            if (clicked->isSelected) {
                if (tab == 1)
                    didSelectedItemAtIndex(i);
                m_chooser.loadItem(clicked->itemName, slot);
            } else {
                m_chooser.destroyItemAtIndex(slot);
            }
        }
    } else {
        // A different item: the tab's old choice loses its ring and the new one gets it; face
        // shapes are set by position from the chooser's list, other tabs load the item, and tab 1
        // also shows that gesture's hint.
        if (previous >= 0 && previous < m_dataSource.size())
            m_dataSource.at(previous)->isSelected = false;
        clicked->isSelected = true;
        if (tab == 2) {
            const QList<int> shapes = m_chooser.faceShapes();
            // A position past the chooser's shape list moves the ring but leaves the shape
            // unchanged.
            if (i < shapes.size())
                m_chooser.setFaceShape(shapes.at(i));
        } else {
            if (tab == 1)
                didSelectedItemAtIndex(i);
            m_chooser.loadItem(clicked->itemName, slot);
        }
    }
    // The index is kept even when the item was just turned off, so the next click on it toggles it
    // back on.
    m_groupSelectIndex[tab] = i;
    reloadData();
}

void KoFaceUnityView::didSelectedItemAtIndex(int position)
{
    const QStringList texts = tips();
    // The hint is picked by the item's position in tips; past its seven entries it is empty, which
    // hides the label.
    const QString hint = position >= 0 && position < texts.size() ? texts.at(position) : QString();
    Threads::dispatchMainAsync(this, [this, hint] { showHint(hint); });
}

void KoFaceUnityView::didSelectedItem(const QString &itemName)
{
    // Unlike the positional version, the hint comes from the chooser by item name.
    const QString hint = m_chooser.hintForItem(itemName);
    Threads::dispatchMainAsync(this, [this, hint] { showHint(hint); });
}

void KoFaceUnityView::showHint(const QString &hint)
{
    m_tipsLabel->setText(hint);
    // An empty hint hides the label but still restarts the timer.
    m_tipsLabel->setVisible(!hint.isEmpty());
    m_tipsLabel->raise();
    // Restarting cancels a pending hide.
    m_hintTimer.start();
}

void KoFaceUnityView::dismissTipLabel()
{
    m_tipsLabel->hide();
}
