#pragma once

#include "ui/KoBaseWindow.h"

#include <QPointer>

class KoBaseViewController;

// A window that shows one view controller modally over the window that
// presented it, without a nested event loop: the call returns at once and the
// caller's flow goes on in the controller's callbacks. The window is a
// top-level window of its own (not a child of the presenter), so a callback
// that closes or destroys the presenting window never destroys the dialog in
// the middle of its own handler. It is released with deleteLater() once
// closed, together with its controller, and goes away when the presenter does.
class KoModalWindow : public KoBaseWindow
{
    Q_OBJECT

public:
    // Shows the controller's view, at its current size, in a new modal window
    // that owns the controller. The presenter is any widget of the window to
    // block; without one the window blocks the whole application.
    static KoModalWindow *presentViewControllerAsModalWindow(KoBaseViewController *controller, QWidget *presenter);

    // Closes the window that shows the controller as its content, modal or
    // not (or the view itself when it is a window of its own).
    static void dismissController(KoBaseViewController *controller);

    // Shows or hides the title-bar close button, also on a window that is
    // already on screen.
    void setCloseButtonShown(bool shown);
    bool isCloseButtonShown() const;

    QWidget *presenterWindow() const { return m_presenterWindow; }

private:
    KoModalWindow(const QSize &size, QWidget *presenterWindow);

    void centerOverPresenter();

    QPointer<QWidget> m_presenterWindow;
};
