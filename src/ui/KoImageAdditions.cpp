/*
 * Makes solid-colour swatch images in premultiplied ARGB, and a null image when there is nothing
 * to fill.
 */
#include "ui/KoImageAdditions.h"

namespace KoImageAdditions {

QImage swatchWithColor(const QColor &color, const QSize &size)
{
    // A size whose width or height is zero or negative counts as empty.
    if (size.isEmpty())
        return {};
    QImage swatch(size, QImage::Format_ARGB32_Premultiplied);
    swatch.fill(color);
    return swatch;
}

} // namespace KoImageAdditions
