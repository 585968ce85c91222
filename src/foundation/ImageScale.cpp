/*
 * Passes an image through an in-memory JPEG at a chosen quality and returns the decoded result.
 */
#include "foundation/ImageScale.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace ImageScale {

QImage representeWithCompressionFactor(const QImage &image, double factor)
{
    if (image.isNull())
        return {};
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The factor is clamped to 0..1 and scaled to Qt's 0..100 quality: 0.456 gives 46, and 1.7
    // gives 100.
    const int quality = int(std::lround(std::clamp(factor, 0.0, 1.0) * 100));
    if (!image.save(&buffer, "JPEG", quality))
        return {};
    QImage result;
    result.loadFromData(jpeg, "JPEG");
    return result;
}

} // namespace ImageScale
