#pragma once

#include <atomic>

class QPainter;
class KQBaseShape;

// Draws shapes onto the canvas's layer, by their exact class: strokes (an
// eraser clears what lies under its path), text notes, received rectangles and
// ellipses. On any thread, for a shape that no other thread touches meanwhile.
//
// The layer must be a transparent image of its own over the page picture: an
// eraser stroke clears pixels, so painted straight onto a widget it would
// punch through the page picture as well.
namespace ShapeDrawing {

// A long stroke stops between its pieces once the flag is set.
void drawShape(QPainter &painter, KQBaseShape &shape, const std::atomic_bool *cancelled = nullptr);

} // namespace ShapeDrawing
