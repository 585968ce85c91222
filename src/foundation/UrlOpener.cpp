/*
 * Checks the address's scheme, then hands the address to a replaceable handler or to
 * QDesktopServices.
 */
#include "foundation/UrlOpener.h"

#include <QDesktopServices>

namespace UrlOpener {

namespace {
Handler &currentHandler()
{
    static Handler handler;
    return handler;
}
} // namespace

bool open(const QUrl &url)
{
    // Compared in lower case, so "HTTPS" passes; an address with no scheme is refused.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qWarning("UrlOpener: refused to open %s", qPrintable(url.toDisplayString()));
        return false;
    }
    // An empty handler tests false, so the browser is used.
    if (const Handler &handler = currentHandler())
        return handler(url);
    return QDesktopServices::openUrl(url);
}

void setHandler(Handler handler)
{
    currentHandler() = std::move(handler);
}

} // namespace UrlOpener
