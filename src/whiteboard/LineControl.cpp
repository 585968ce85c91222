/*
 * Builds and extends the whiteboard's paths, each paired with its stroke style. pen turns that
 * style into a QPen. The rectangle and segment helpers change the path in place, keeping its
 * width, caps and joins.
 */
#include "whiteboard/LineControl.h"

#include "ui/BezierPathQuartzUtilities.h"

#include <algorithm>
#include <cmath>

namespace LineControl {

QPen StrokedPath::pen(const QColor &color) const
{
    QPen pen(color);
    pen.setWidthF(lineWidth);
    pen.setCapStyle(capStyle);
    pen.setJoinStyle(joinStyle);
    return pen;
}

bool StrokedPath::isSinglePoint() const
{
    // An empty path does not count as a single point.
    if (path.elementCount() == 0)
        return false;
    const QPointF first = path.elementAt(0);
    for (int i = 1; i < path.elementCount(); ++i) {
        // Every element is compared, curve control points included, so a curve with distinct
        // controls is not a single point.
        if (QPointF(path.elementAt(i)) != first)
            return false;
    }
    return true;
}

StrokedPath koBezirePath(double lineWidth)
{
    StrokedPath stroked;
    stroked.lineWidth = lineWidth;
    stroked.capStyle = Qt::RoundCap;
    stroked.joinStyle = Qt::RoundJoin;
    return stroked;
}

StrokedPath bezierPathWithOvalFromPoint(const QPointF &p1, const QPointF &p2)
{
    StrokedPath stroked;
    // Only the path is filled in; the style keeps its defaults of width 1, flat caps and miter
    // joins.
    stroked.path.addEllipse(QRectF(p1, QSizeF(p2.x() - p1.x(), p2.y() - p1.y())));
    return stroked;
}

void drawRectToPoint(StrokedPath &path, const QPointF &target)
{
    // The start corner is the first element; an empty path starts from the origin.
    const QPointF start = path.path.elementCount() > 0 ? QPointF(path.path.elementAt(0)) : QPointF();
    QPainterPath rectangle;
    rectangle.moveTo(start);
    // The corners are visited start, (start.x, target.y), target, (target.x, start.y), then the
    // path closes back to start.
    rectangle.lineTo(start.x(), target.y());
    rectangle.lineTo(target);
    rectangle.lineTo(target.x(), start.y());
    rectangle.closeSubpath();
    // Only the path is replaced, so lineWidth, caps and joins stay as they were.
    path.path = rectangle;
}

QRectF dirtyAreaOfLineWithControlToPoint(StrokedPath &path, const QPointF &point)
{
    // The area is measured from the position before the segment is appended, so it must be read
    // first.
    const QPointF current = path.path.currentPosition();
    const double w = path.lineWidth;
    const double margin = w / 2 + 1;
    // From (10,10) to (20,15) with width 4: the margin is 3, giving an area at (7,7) of size 16 by
    // 11, which reaches (23,18).
    const QRectF area(std::min(current.x(), point.x()) - margin, std::min(current.y(), point.y()) - margin,
                      std::abs(point.x() - current.x()) + w + 2, std::abs(point.y() - current.y()) + w + 2);
    path.path.lineTo(point);
    return area;
}

void lineWithControlToPoint(StrokedPath &path, const QPointF &point)
{
    path.path.lineTo(point);
}

std::optional<QPainterPath> quartzPath(const StrokedPath &path)
{
    // Only the geometry is passed on; the stroke style is not.
    return BezierPathQuartzUtilities::quartzPath(path.path);
}

} // namespace LineControl
