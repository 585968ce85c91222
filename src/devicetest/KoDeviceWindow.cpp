#include "devicetest/KoDeviceWindow.h"

#include "devicetest/KoDeviceViewController.h"

void KoDeviceWindow::didCreate()
{
    // No minimise button: the test runs in front until it is closed. Set
    // before the window first shows, as changing flags hides a shown window.
    Qt::WindowFlags flags = window()->windowFlags();
    flags.setFlag(Qt::WindowMinimizeButtonHint, false);
    window()->setWindowFlags(flags);
    KoBaseWindowController::didCreate();
    setContentViewController(new KoDeviceViewController);
    // The test ends with its window, as a modal one does: released, it stops
    // the preview and hands the engine back.
    connect(this, &KoBaseWindowController::windowWillClose, this, [this] { setContentViewController(nullptr); });
}
