/*
 * Storing the normal image also shows it, so the button starts out in its normal state.
 */
#include "ui/KoHoverButton.h"

void KoHoverButton::setNormalImage(const QIcon &image)
{
    m_normalImage = image;
    setImage(image);
}
