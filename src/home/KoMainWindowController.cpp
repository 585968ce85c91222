#include "home/KoMainWindowController.h"

#include "home/MainViewController.h"

#include <QWindow>

KoMainWindowController::KoMainWindowController(const QRectF &contentRect, QObject *parent)
    : KoBaseWindowController(contentRect, parent)
{
}

void KoMainWindowController::setWindowContentSize(const QSizeF &size)
{
    window()->setMinimumSize(size.toSize());
}

void KoMainWindowController::didCreate()
{
    KoBaseWindowController::didCreate();
    // Unlike the other windows, this one can be zoomed. The window is already
    // on screen: tell the widget and its platform window separately, as the
    // usual way would re-create (and so hide) it.
    KoBaseWindow *main = window();
    const Qt::WindowFlags flags = main->windowFlags() | Qt::WindowMaximizeButtonHint;
    main->overrideWindowFlags(flags);
    if (main->windowHandle())
        main->windowHandle()->setFlags(flags);
    setContentViewController(new MainViewController);
}
