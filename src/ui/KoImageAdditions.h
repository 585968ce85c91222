#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace KoImageAdditions {

// An image of the size filled with the colour; a null image for an empty size.
QImage swatchWithColor(const QColor &color, const QSize &size);

} // namespace KoImageAdditions
