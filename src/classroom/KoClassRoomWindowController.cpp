#include "classroom/KoClassRoomWindowController.h"

#include "classroom/KQLivingClassRoom.h"

#include <QGuiApplication>
#include <QScreen>

KoClassRoomWindowController *KoClassRoomWindowController::classRoomWindowWith(KQLivingClassRoom *viewController)
{
    auto *controller = create<KoClassRoomWindowController>(
        QRectF(), quint64(KoBaseWindow::Titled | KoBaseWindow::Closable | KoBaseWindow::Miniaturizable));
    controller->setContentViewController(viewController);
    KoBaseWindow *window = controller->window();
    window->setMovableByWindowBackground(false);
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        window->setScreen(screen);
        window->setGeometry(screen->geometry());
    }
    window->showFullScreen();
    return controller;
}

bool KoClassRoomWindowController::windowShouldClose()
{
    auto *classRoom = qobject_cast<KQLivingClassRoom *>(contentViewController());
    if (!classRoom || classRoom->hasLeftClassRoom())
        return true;
    QMetaObject::invokeMethod(classRoom, &KQLivingClassRoom::closeClassRoom, Qt::QueuedConnection);
    return false;
}
