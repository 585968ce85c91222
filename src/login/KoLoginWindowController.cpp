#include "login/KoLoginWindowController.h"

#include "app/KoMenuManager.h"
#include "login/KoLoginViewController.h"
#include "ui/KoCreatable.h"
#include "ui/WindowEvents.h"

#include <QWindow>

KoLoginWindowController::KoLoginWindowController(const QRectF &contentRect, quint64 styleMask, QObject *parent)
    : KoBaseWindowController(contentRect, styleMask, parent)
{
}

KoLoginWindowController::~KoLoginWindowController()
{
    // Windows closing while the base part is torn down must not reach this one.
    disconnect(&WindowEvents::instance(), nullptr, this, nullptr);
}

void KoLoginWindowController::didCreate()
{
    KoBaseWindowController::didCreate();
    setContentViewController(create<KoLoginViewController>());

    // The window is already on screen: change its flags without re-creating it.
    KoBaseWindow *loginWindow = window();
    Qt::WindowFlags flags = loginWindow->windowFlags();
    flags.setFlag(Qt::WindowMinimizeButtonHint, false);
    loginWindow->overrideWindowFlags(flags);
    if (QWindow *handle = loginWindow->windowHandle())
        handle->setFlags(flags);

    connect(&WindowEvents::instance(), &WindowEvents::windowWillClose, this, [this] { terminateApp(); });
    setMenuAction();
}

void KoLoginWindowController::setMenuAction()
{
    KoMenuManager &menu = KoMenuManager::sharedManager();
    menu.createMenuAction(QStringLiteral("login"));
    menu.setUpMainMenu(QStringLiteral("login"));
}
