#pragma once

#include "ui/KoBaseWindow.h"

#include <QRectF>

class KoBaseViewController;

// A small popup window beside an anchor widget that shows one view
// controller's view. A click outside it or Escape closes it.
class KoPopover : public KoBaseWindow
{
    Q_OBJECT

public:
    explicit KoPopover(QWidget *parent = nullptr);

    // The popover takes the size of its content view controller's view.
    void setContentViewController(KoBaseViewController *controller) override;

    // Shows the popover against the given edge of the rectangle (in the
    // anchor's coordinates), horizontally or vertically centred on it and
    // kept on the anchor's screen.
    void showRelativeToRect(const QRectF &rect, QWidget *anchor, Qt::Edge preferredEdge);

    // The popover's place for that rectangle, in global coordinates, before it
    // is kept on the screen.
    static QRectF placementFor(const QRectF &anchorGlobal, const QSizeF &size, Qt::Edge preferredEdge);
};
