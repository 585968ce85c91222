/*
 * Builds the main window, lets it be maximized, and shows the main screen in it; the content size
 * given becomes the window's minimum size.
 */
#include "home/KoMainWindowController.h"

#include "home/MainViewController.h"


KoMainWindowController::KoMainWindowController(const QRectF &contentRect, QObject *parent)
    : KoBaseWindowController(contentRect, parent)
{
}

void KoMainWindowController::setWindowContentSize(const QSizeF &size)
{
    // Only the minimum is set, so the window can still grow beyond this size.
    window()->setMinimumSize(size.toSize());
}

void KoMainWindowController::didCreate()
{
    KoBaseWindowController::didCreate();
    // Unlike the other windows, this one can be zoomed.
    window()->setWindowFlagInPlace(Qt::WindowMaximizeButtonHint, true);
    // Every new main window gets a fresh main screen as its content.
    setContentViewController(new MainViewController);
}
