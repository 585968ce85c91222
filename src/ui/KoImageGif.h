#pragma once

#include <QByteArray>

namespace KoImageGif {

// Whether the encoded image holds more than one frame (an animation).
bool isGifImage(const QByteArray &encodedImage);

} // namespace KoImageGif
