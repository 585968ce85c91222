#pragma once

#include "whiteboard/KQBaseShape.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>

#include <atomic>
#include <memory>

// Draws a board's shapes into a layer image. A layer with many shapes is cut
// into horizontal bands, each painted by its own thread into its own rows of
// the image with the shapes that reach it, in order; the pixels equal those of
// one thread drawing every shape (integer row offsets keep each pixel's
// coverage the same). Notes are drawn once, each into an image of its own,
// and copied into the bands.
//
// On any thread, for shapes that no other thread touches meanwhile. Each
// shape's geometry is built first, on the calling thread, so the bands only
// read it.
namespace LayerPainting {

using ShapeList = QList<std::shared_ptr<KQBaseShape>>;

// Draws the shapes in order onto the image, which covers the rectangle of the
// canvas, with up to the given number of threads (0: one fewer than the
// machine has cores, so the main thread keeps one), and returns the canvas area they may have painted. Stops early
// once the flag is set.
QRectF paintShapes(QImage &image, const QRect &rect, const ShapeList &shapes,
                   const std::atomic_bool *cancelled = nullptr, int threads = 0);

// Where drawing the shape may paint, in view points; builds its geometry.
QRectF paintBounds(KQBaseShape &shape);

} // namespace LayerPainting
