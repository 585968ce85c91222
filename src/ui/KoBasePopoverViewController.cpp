/*
 * Colours the widget that holds the view with bgColor after the base setup; a view without a
 * parent is skipped.
 */
#include "ui/KoBasePopoverViewController.h"

#include "ui/BackgroundColor.h"

void KoBasePopoverViewController::setUpWindow()
{
    KoBaseViewController::setUpWindow();
    if (QWidget *frame = view()->parentWidget())
        BackgroundColor::setBackgroundColor(frame, m_bgColor);
}
