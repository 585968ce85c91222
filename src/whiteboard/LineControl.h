#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <optional>

// Paths of the whiteboard: a path travels with the pen that strokes it (width,
// caps, joins), since a Qt path carries no stroke style of its own.
namespace LineControl {

struct StrokedPath {
    QPainterPath path;
    double lineWidth = 1.0;
    Qt::PenCapStyle capStyle = Qt::FlatCap;
    Qt::PenJoinStyle joinStyle = Qt::MiterJoin;

    // The pen that strokes the path in the colour.
    QPen pen(const QColor &color) const;
    // The path has points and they all coincide: Qt strokes nothing there, so
    // such a path is drawn as a dot when its caps are round.
    bool isSinglePoint() const;
};

// An empty path with round caps and round joins.
StrokedPath koBezirePath(double lineWidth = 1.0);

// The oval inscribed in the rectangle from p1 with size p2 - p1; default caps
// and joins.
StrokedPath bezierPathWithOvalFromPoint(const QPointF &p1, const QPointF &p2);

// Makes the path the closed rectangle from its start corner (its first point)
// to the target, keeping its stroke style. Qt drops a segment to the current
// point, so a rectangle of size 0 has fewer elements than four corners: the
// path is rebuilt rather than its elements moved.
void drawRectToPoint(StrokedPath &path, const QPointF &target);

// The area a straight segment from the current point to p covers, grown by
// half the line width and a pixel; then appends that segment.
QRectF dirtyAreaOfLineWithControlToPoint(StrokedPath &path, const QPointF &point);

// Appends a straight segment.
void lineWithControlToPoint(StrokedPath &path, const QPointF &point);

// The path as plain elements, its last subpath closed; none for an empty path.
std::optional<QPainterPath> quartzPath(const StrokedPath &path);

} // namespace LineControl
