/*
 * Keeps one selected button through a QPointer and paints a row's hover colours from a point in
 * row coordinates. hoverPoint keeps that point up to date, and paintHover paints from it.
 */
#include "ui/KoButtonSelection.h"

#include "ui/KoBGColorButton.h"

#include <QCursor>
#include <QMouseEvent>

void KoButtonSelection::select(KoBGColorButton *button)
{
    // If the earlier selection was deleted, the QPointer reads null and it is skipped.
    if (m_selected)
        m_selected->setSelectState(false);
    m_selected = button;
    if (button)
        button->setSelectState(true);
}

void KoButtonSelection::paintHover(const QList<KoBGColorButton *> &buttons, const std::optional<QPointF> &rowPoint)
{
    for (KoBGColorButton *button : buttons) {
        // The checks run in order: disabled wins over selected, and selected wins over hover.
        if (!button->isEnabled())
            button->turnToNormal();
        else if (button->selectState())
            button->turnToSelected();
        else if (rowPoint && QRectF(button->geometry()).contains(*rowPoint))
            button->turnToHighLight();
        else
            button->turnToNormal();
    }
}

bool KoButtonSelection::hoverPoint(QWidget *row, QObject *watched, QEvent *event, std::optional<QPointF> &rowPoint)
{
    if (watched != row && watched->parent() != row)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        // A child's coordinates are mapped into the row, so the point can be compared with each
        // button's geometry, which is in the row's coordinates when the button is a direct child.
        rowPoint = static_cast<QWidget *>(watched)->mapTo(row, static_cast<QMouseEvent *>(event)->position());
        return true;
    case QEvent::Enter:
        rowPoint = row->mapFromGlobal(QCursor::pos()).toPointF();
        return true;
    case QEvent::Leave:
        // Moving onto a child is not leaving the row.
        if (watched != row)
            return false;
        rowPoint.reset();
        return true;
    default:
        return false;
    }
}
