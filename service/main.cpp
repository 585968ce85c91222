// The local stand-in of the tutoring service. Prints one line when ready and
// stops cleanly on SIGINT or SIGTERM.
#include "DevService.h"
#include "SignalWatcher.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    // Page pictures are drawn with fonts, which need a GUI application, but
    // the service never opens a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantiko-devservice"));

    QString errorText;
    const auto options = DevServiceOptions::parse(QGuiApplication::arguments(), &errorText);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(errorText));
        return 2;
    }

    DevService service(*options);
    if (!service.start(&errorText)) {
        std::fprintf(stderr, "vantiko-devservice: %s\n", qPrintable(errorText));
        return 1;
    }
    SignalWatcher stopSignals;
    QObject::connect(&stopSignals, &SignalWatcher::stopRequested, &app, &QCoreApplication::quit);

    std::printf("%s\n", qPrintable(service.readyLine()));
    std::fflush(stdout);
    return app.exec();
}
