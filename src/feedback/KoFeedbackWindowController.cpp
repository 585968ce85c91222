/*
 * Builds its window with the Miniaturizable bit removed from any style mask it is given, and
 * installs a new Feedback controller once the window is created.
 */
#include "feedback/KoFeedbackWindowController.h"

#include "feedback/KoFeedbackViewController.h"

KoFeedbackWindowController::KoFeedbackWindowController(const QRectF &contentRect, quint64 styleMask, QObject *parent)
    : KoBaseWindowController(contentRect, styleMask & ~quint64(KoBaseWindow::Miniaturizable), parent)
{
}

void KoFeedbackWindowController::didCreate()
{
    KoBaseWindowController::didCreate();
    setContentViewController(new KoFeedbackViewController);
}
