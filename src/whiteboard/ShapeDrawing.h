#pragma once

class QPainter;
class KQBaseShape;

// Draws shapes onto the canvas's layer, by their exact class: strokes (an
// eraser clears what lies under its path), text notes, received rectangles and
// ellipses. Main thread only.
//
// The layer must be a transparent image of its own over the page picture: an
// eraser stroke clears pixels, so painted straight onto a widget it would
// punch through the page picture as well.
namespace ShapeDrawing {

void drawShape(QPainter &painter, KQBaseShape &shape);

} // namespace ShapeDrawing
