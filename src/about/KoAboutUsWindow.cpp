/*
 * Wraps KoAboutUsViewController in a window whose style mask has the Miniaturizable bit cleared;
 * the content is attached once creation finishes.
 */
#include "about/KoAboutUsWindow.h"

#include "about/KoAboutUsViewController.h"

KoAboutUsWindow::KoAboutUsWindow(const QRectF &contentRect, quint64 styleMask, QObject *parent)
    : KoBaseWindowController(contentRect, styleMask & ~quint64(KoBaseWindow::Miniaturizable), parent)
{
}

void KoAboutUsWindow::didCreate()
{
    KoBaseWindowController::didCreate();
    setContentViewController(new KoAboutUsViewController);
}
