/*
 * Builds the login window. After the base creation it installs the login screen as content,
 * removes the minimise button, routes every window's close to terminateApp and sets the
 * application menu to its login state; the destructor drops that close connection first.
 */
#include "login/KoLoginWindowController.h"

#include "ui/KoMenuManager.h"
#include "login/KoLoginViewController.h"
#include "ui/KoCreatable.h"
#include "ui/WindowEvents.h"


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

    window()->setWindowFlagInPlace(Qt::WindowMinimizeButtonHint, false);

    connect(&WindowEvents::instance(), &WindowEvents::windowWillClose, this, [this] { terminateApp(); });
    setMenuAction();
}

void KoLoginWindowController::setMenuAction()
{
    KoMenuManager &menu = KoMenuManager::sharedManager();
    // The menu action set named "login" is created before the main menu is built from that same
    // name.
    menu.createMenuAction(QStringLiteral("login"));
    menu.setUpMainMenu(QStringLiteral("login"));
}
