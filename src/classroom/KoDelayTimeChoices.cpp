/*
 * Builds the three extension buttons, each tagged with its minutes, which callers read back as the
 * delay. select marks the chosen button and clears the others.
 */
#include "classroom/KoDelayTimeChoices.h"

#include "ui/FontCustom.h"
#include "ui/KoRadioStyleButton.h"
#include "ui/ViewLayout.h"

#include <QSizeF>

QList<KoBaseButton *> KoDelayTimeChoices::makeButtons(QWidget *parent, const QSizeF &size)
{
    QList<KoBaseButton *> buttons;
    for (int minutes : {5, 10, 15}) {
        auto *button = KoBaseButton::noHighlightBtn<KoRadioStyleButton>(parent);
        // The leading space keeps the title off the indicator.
        button->setText(QStringLiteral(" %1分钟").arg(minutes));
        // ratioAction copies this tag into the delay, so the 10 button yields a 10-minute
        // extension.
        button->setTag(minutes);
        button->setFont(FontCustom::systemFontOfSize(16));
        ViewLayout::setSize(button, size);
        buttons.append(button);
    }
    // This changes only the look; no caller's delay is set by it.
    select(buttons, buttons.first());
    return buttons;
}

void KoDelayTimeChoices::select(const QList<KoBaseButton *> &buttons, const KoBaseButton *chosen)
{
    for (KoBaseButton *button : buttons)
        button->setSelectState(button == chosen);
}
