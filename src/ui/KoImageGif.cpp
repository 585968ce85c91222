/*
 * Tells animated images from still ones by reading the encoded bytes through an in-memory buffer
 * with Qt's image reader.
 */
#include "ui/KoImageGif.h"

#include <QBuffer>
#include <QImageReader>

namespace KoImageGif {

bool isGifImage(const QByteArray &encodedImage)
{
    QBuffer buffer;
    buffer.setData(encodedImage);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A still image of any format, or data the reader cannot decode, gives false.
    return reader.canRead() && reader.imageCount() > 1;
}

} // namespace KoImageGif
