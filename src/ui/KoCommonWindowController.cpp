/*
 * Centres the controller's window on the screen once its window has loaded.
 */
#include "ui/KoCommonWindowController.h"

void KoCommonWindowController::windowDidLoad()
{
    window()->centerOnScreen();
}
