#pragma once

#include <QImage>

namespace ImageScale {

// The image re-encoded as JPEG with the compression factor (0 smallest file,
// 1 best quality) and read back. A null image gives a null image.
QImage representeWithCompressionFactor(const QImage &image, double factor);

} // namespace ImageScale
