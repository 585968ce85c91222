/*
 * Stretches the button's images on both axes and shows the alternate image, not a highlight, while
 * pressed.
 */
#include "feedback/KoMYButton.h"

KoMYButton::KoMYButton(QWidget *parent)
    : KoBaseButton(parent)
{
    setImageScaling(KoImageView::Scaling::AxesIndependently);
    setShowsAlternateImageWhenPressed(true);
    setHighlightsWhenPressed(false);
}
