/*
 * Shows the classroom controller's view in a full-screen window on the primary screen and keeps it
 * there. The window's size limits are cleared so it can take the screen's whole geometry. An
 * application-wide filter swallows Escape for this window's widgets. Closing is routed through the
 * classroom itself.
 */
#include "classroom/KoClassRoomWindowController.h"

#include "classroom/KQLivingClassRoom.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

KoClassRoomWindowController::~KoClassRoomWindowController() = default;

KoClassRoomWindowController *KoClassRoomWindowController::classRoomWindowWith(KQLivingClassRoom *viewController)
{
    // No title bar and so none of its buttons: the lesson is left from inside.
    auto *controller = create<KoClassRoomWindowController>(QRectF(), quint64(0));
    KoBaseWindow *window = controller->window();
    controller->setContentViewController(viewController);
    window->setMovableByWindowBackground(false);
    window->setMinimumSize(0, 0);
    // Clearing the minimum and maximum sizes keeps setGeometry and showFullScreen from being
    // clamped.
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        window->setScreen(screen);
        window->setGeometry(screen->geometry());
    }
    window->showFullScreen();
    qApp->installEventFilter(controller);
    return controller;
}

bool KoClassRoomWindowController::windowShouldClose()
{
    auto *classRoom = qobject_cast<KQLivingClassRoom *>(contentViewController());
    // A content controller that is not a KQLivingClassRoom lets the window close at once, and so
    // does a lesson that has already been left.
    if (!classRoom || classRoom->hasLeftClassRoom())
        return true;
    QMetaObject::invokeMethod(classRoom, &KQLivingClassRoom::closeClassRoom, Qt::QueuedConnection);
    return false;
}

bool KoClassRoomWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape || !watched->isWidgetType())
        return false;
    // Only this window's widgets: Escape keeps working in dialogs over it.
    return window() && static_cast<QWidget *>(watched)->window() == window();
}
