#include "app/Application.h"

#include "VantikoConfig.h"
#include "app/AppDelegate.h"
#include "app/SingleInstanceGuard.h"

#include <QApplication>
#include <QTimer>
#include <unistd.h>

namespace Application {

void prepareEnvironment()
{
    // Chromium refuses to start its sandbox as root; the web view still works without it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

int run(int argc, char **argv)
{
    prepareEnvironment();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantiko"));
    QApplication::setApplicationName(QStringLiteral("vantiko-student"));
    QApplication::setApplicationVersion(QString::fromLatin1(VantikoConfig::kAppVersion));
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start brings the running copy forward instead.
    SingleInstanceGuard instanceGuard(SingleInstanceGuard::defaultServerName());
    if (!instanceGuard.becomePrimary())
        return 0;

    AppDelegate delegate;
    QObject::connect(&instanceGuard, &SingleInstanceGuard::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(true); });
    // The student closing the login or main window ends the program.
    QObject::connect(&delegate, &AppDelegate::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}

} // namespace Application
