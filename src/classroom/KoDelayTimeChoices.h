#pragma once

#include <QList>
#include <QSizeF>

class KoBaseButton;
class QWidget;

// The three lesson extensions offered as radio buttons (" 5分钟", " 10分钟",
// " 15分钟", tagged with their minutes), shared by the delay dialog and the
// delay row. The chosen one is shown selected.
namespace KoDelayTimeChoices {

// Makes the three buttons in the parent, 5, 10 and 15 minutes in this order,
// each of the size, with the 5-minute one shown selected.
QList<KoBaseButton *> makeButtons(QWidget *parent, const QSizeF &size);
// Shows the button selected and the others not.
void select(const QList<KoBaseButton *> &buttons, const KoBaseButton *chosen);

} // namespace KoDelayTimeChoices
