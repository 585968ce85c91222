/*
 * Implements a frameless popup that fixes its size to its content view and places itself beside an
 * anchor. placementFor computes the raw spot on the chosen edge, centred along that edge.
 * showRelativeToRect maps the anchor into global coordinates, clamps that spot into the screen's
 * available area, and shows, raises and activates the popup. Qt's popup window type supplies
 * closing on an outside click.
 */
#include "ui/KoPopover.h"

#include "ui/KoBaseViewController.h"

#include <QScreen>

#include <algorithm>

KoPopover::KoPopover(QWidget *parent)
    : KoBaseWindow(QRectF(), Qt::Popup | Qt::FramelessWindowHint)
{
    // Passing the current flags keeps the widget a popup window; plain setParent would reset the
    // flags and turn it into a child widget.
    if (parent)
        setParent(parent, windowFlags());
    setMovableByWindowBackground(false);
    setClosesOnEscape(true);
}

void KoPopover::setContentViewController(KoBaseViewController *controller)
{
    // The view's size is read before the base installs the controller, and the popover is then
    // fixed to exactly that size; with no controller the size is left alone.
    const QSize size = controller ? controller->view()->size() : QSize();
    KoBaseWindow::setContentViewController(controller);
    if (controller)
        setFixedSize(size);
}

QRectF KoPopover::placementFor(const QRectF &anchor, const QSizeF &size, Qt::Edge preferredEdge)
{
    // Example: an anchor at (100, 50) sized 40 × 20 with a 200 × 100 popover gives centredX = 100
    // + (40 − 200) / 2 = 20, so BottomEdge places it at (20, 70).
    const qreal centredX = anchor.x() + (anchor.width() - size.width()) / 2;
    const qreal centredY = anchor.y() + (anchor.height() - size.height()) / 2;
    switch (preferredEdge) {
    case Qt::TopEdge:
        return QRectF(QPointF(centredX, anchor.y() - size.height()), size);
    case Qt::LeftEdge:
        return QRectF(QPointF(anchor.x() - size.width(), centredY), size);
    case Qt::RightEdge:
        return QRectF(QPointF(anchor.x() + anchor.width(), centredY), size);
    case Qt::BottomEdge:
        // The bottom edge, and any value outside the four edges, places the popover below the
        // anchor.
        break;
    }
    return QRectF(QPointF(centredX, anchor.y() + anchor.height()), size);
}

void KoPopover::showRelativeToRect(const QRectF &rect, QWidget *anchor, Qt::Edge preferredEdge)
{
    // An empty rectangle stands for the anchor widget's whole area.
    const QRectF local = rect.isEmpty() ? QRectF(anchor->rect()) : rect;
    const QRectF anchorGlobal(anchor->mapToGlobal(local.topLeft()), local.size());
    QRectF placed = placementFor(anchorGlobal, QSizeF(size()), preferredEdge);
    if (QScreen *screen = anchor->screen()) {
        const QRectF available(screen->availableGeometry());
        // Taking the max keeps each upper bound at or above the lower one, so a popover bigger
        // than the screen is pinned to the screen's top-left corner. For example, with a 1920-wide
        // screen and a 200-wide popover at x 1800, maxX is 1720 and x becomes 1720.
        const qreal maxX = std::max(available.x(), available.x() + available.width() - placed.width());
        const qreal maxY = std::max(available.y(), available.y() + available.height() - placed.height());
        placed.moveTopLeft(QPointF(std::clamp(placed.x(), available.x(), maxX), std::clamp(placed.y(), available.y(), maxY)));
    }
    move(placed.topLeft().toPoint());
    show();
    raise();
    activateWindow();
}
