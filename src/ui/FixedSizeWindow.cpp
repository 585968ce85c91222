#include "ui/FixedSizeWindow.h"

#include "ui/KoBaseWindow.h"

#include <QWidget>
#include <QWindow>

namespace FixedSizeWindow {

void setUpWindow(QWidget *view, const QSize &size)
{
    if (!view)
        return;
    QWidget *window = view->window();
    if (window == view)
        return;
    window->setWindowTitle(QString());
    window->setFixedSize(size);

    Qt::WindowFlags flags = window->windowFlags();
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint);
    if (flags != window->windowFlags()) {
        // setWindowFlags() would re-create, and so hide, a window on screen;
        // tell the widget and its platform window separately.
        window->overrideWindowFlags(flags);
        if (window->windowHandle())
            window->windowHandle()->setFlags(flags);
    }

    if (auto *baseWindow = qobject_cast<KoBaseWindow *>(window)) {
        baseWindow->setMovableByWindowBackground(true);
        baseWindow->centerOnScreen();
    }
}

} // namespace FixedSizeWindow
