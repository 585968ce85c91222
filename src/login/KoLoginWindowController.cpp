#include "login/KoLoginWindowController.h"

#include "login/KoLoginViewController.h"

KoLoginWindowController::KoLoginWindowController(const QRectF &contentRect, quint64 styleMask, QObject *parent)
    : KoBaseWindowController(contentRect, styleMask, parent)
{
}

void KoLoginWindowController::didCreate()
{
    KoBaseWindowController::didCreate();
    setContentViewController(new KoLoginViewController);
}
