/*
 * Looks in the resources for name.svg, then name.png, so an SVG wins when both exist.
 */
#include "ui/BundleImage.h"

#include <QFile>

namespace BundleImage {

QIcon imageNamed(const QString &name)
{
    for (const char *suffix : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/images/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return QIcon(path);
    }
    return QIcon();
}

} // namespace BundleImage
