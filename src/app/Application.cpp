#include "app/Application.h"

#include "VantikoConfig.h"

#include <QApplication>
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
    return app.exec();
}

} // namespace Application
