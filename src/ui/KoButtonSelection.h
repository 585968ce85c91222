#pragma once

#include <QList>
#include <QPointF>
#include <QPointer>

#include <optional>

class KoBGColorButton;
class QEvent;
class QObject;
class QWidget;

// A row of coloured buttons of which one shows as selected, and the hover
// colours of the row: the selected button keeps its colour, the one under
// the mouse is highlighted, the rest (and every disabled one) are normal.
class KoButtonSelection
{
public:
    KoBGColorButton *selected() const { return m_selected; }
    // Selects the button and deselects the one selected before.
    void select(KoBGColorButton *button);

    static void paintHover(const QList<KoBGColorButton *> &buttons, const std::optional<QPointF> &rowPoint);

    // For a row's event filter: whether the event moves the mouse over the
    // row or one of its direct children, and where (none: it left the row).
    static bool hoverPoint(QWidget *row, QObject *watched, QEvent *event, std::optional<QPointF> &rowPoint);

private:
    QPointer<KoBGColorButton> m_selected;
};
