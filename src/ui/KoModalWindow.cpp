/*
 * Presents a view controller in a dialog window and closes such windows. The dialog is
 * window-modal over its presenter's window, or application-modal when there is no presenter.
 * Presenting makes the window at the view's size, installs the controller as its content, centres
 * it over the presenter or on the screen, then shows, raises and activates it. The window deletes
 * itself when closed, and a window-modal one closes when its presenter is destroyed.
 */
#include "ui/KoModalWindow.h"

#include "ui/KoBaseViewController.h"

#include <QWindow>

namespace {

Qt::WindowFlags modalWindowFlags()
{
    const Qt::WindowFlags flags = KoBaseWindow::windowFlagsForStyleMask(KoBaseWindow::Titled | KoBaseWindow::Closable);
    // Keeps the hint flags derived from the titled-and-closable style mask, but replaces the
    // window type with Qt::Dialog.
    return (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
}

} // namespace

KoModalWindow::KoModalWindow(const QSize &size, QWidget *presenterWindow)
    : KoBaseWindow(QRectF(QPointF(), QSizeF(size)), modalWindowFlags())
    , m_presenterWindow(presenterWindow)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    // Window modality needs a presenter that already has a native window; otherwise the whole
    // application is blocked.
    if (presenterWindow && presenterWindow->windowHandle()) {
        setWindowModality(Qt::WindowModal);
        // Forces the native window now, so windowHandle() exists and can take the presenter as its
        // transient parent.
        create();
        windowHandle()->setTransientParent(presenterWindow->windowHandle());
        // Goes with its presenter, as the program's close (so released too),
        // whatever its content would answer to a close.
        connect(presenterWindow, &QObject::destroyed, this, [this] {
            setShouldClose(nullptr);
            close();
        });
    } else {
        setWindowModality(Qt::ApplicationModal);
    }
}

KoModalWindow *KoModalWindow::presentViewControllerAsModalWindow(KoBaseViewController *controller,
                                                                 QWidget *presenter)
{
    QWidget *view = controller->view();
    // Taking presenter->window() lets any widget inside the blocked window act as the presenter.
    auto *window = new KoModalWindow(view->size(), presenter ? presenter->window() : nullptr);
    window->setContentViewController(controller);
    window->centerOverPresenter();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void KoModalWindow::dismissController(KoBaseViewController *controller)
{
    // Nothing is closed for a null controller, or for one whose view has not been loaded.
    if (!controller || !controller->isViewLoaded())
        return;
    QWidget *view = controller->view();
    auto *window = qobject_cast<KoBaseWindow *>(view->window());
    // Closes the window only when this controller is its content; otherwise the view itself is
    // closed if it is top-level, and an embedded view is left alone.
    if (window && window->contentViewController() == controller)
        window->close();
    else if (view->isWindow())
        view->close();
}

void KoModalWindow::centerOverPresenter()
{
    // Falls back to the screen when there is no presenter or it is hidden.
    if (!m_presenterWindow || !m_presenterWindow->isVisible()) {
        centerOnScreen();
        return;
    }
    // Example: a presenter at (100, 100) sized 800 × 600 has its centre at (500, 400), so a 300 ×
    // 200 dialog moves to (350, 300).
    const QPointF center = QRectF(m_presenterWindow->geometry()).center();
    move(QPointF(center.x() - width() / 2.0, center.y() - height() / 2.0).toPoint());
}

void KoModalWindow::setCloseButtonShown(bool shown)
{
    setWindowFlagInPlace(Qt::WindowCloseButtonHint, shown);
}

bool KoModalWindow::isCloseButtonShown() const
{
    return windowFlags().testFlag(Qt::WindowCloseButtonHint);
}
