/*
 * Sets up the base notice window and then hides its close button; a click reports the clicked
 * button's tag.
 */
#include "ui/KoUpgradeVersionViewController.h"

#include "ui/KoBaseButton.h"

void KoUpgradeVersionViewController::setUpWindow()
{
    KoTipsViewController::setUpWindow();
    setCloseButtonShown(false);
}

void KoUpgradeVersionViewController::btnClick(KoBaseButton *button)
{
    reportClick(button->tag());
}
