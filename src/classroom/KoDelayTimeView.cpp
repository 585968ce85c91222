/*
 * Lays out the three choices in a 275 × 40 row and records the minutes of whichever is pressed.
 */
#include "classroom/KoDelayTimeView.h"

#include "classroom/KoDelayTimeChoices.h"
#include "ui/KoBaseButton.h"
#include "ui/ViewLayout.h"

void KoDelayTimeView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    ViewLayout::setFrame(this, QRectF(0, 0, 275, 40));
    m_choices = KoDelayTimeChoices::makeButtons(this, QSizeF(80, 40));
    const qreal centerY = 20;
    // tenX is 275 / 2 + 3 = 140.5, so the centres fall at x 44.5, 140.5 and 243.5, all at y 20.
    const qreal tenX = 275 / 2.0 + 3;
    ViewLayout::setCenter(m_choices[0], QPointF(tenX - 96, centerY));
    ViewLayout::setCenter(m_choices[1], QPointF(tenX, centerY));
    ViewLayout::setCenter(m_choices[2], QPointF(tenX + 103, centerY));
    for (KoBaseButton *button : m_choices)
        button->addTarget(this, &KoDelayTimeView::ratioAction);
}

void KoDelayTimeView::ratioAction(KoBaseButton *button)
{
    // The pressed button's tag replaces the delay, and the selection display follows it.
    m_delayTime = button->tag();
    KoDelayTimeChoices::select(m_choices, button);
}
