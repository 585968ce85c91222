/*
 * Builds a received box shape's rectangle once from its first and last view points and caches it.
 * It strokes that rectangle as an ellipse for draw mode "04" or as a plain rectangle otherwise,
 * and its paint bounds grow by half the pen width plus one.
 */
#include "whiteboard/KQCommentRect.h"

QRectF KQCommentRect::scaleRect()
{
    if (!m_scaleRect)
        m_scaleRect = buildScaleRect();
    return *m_scaleRect;
}

QRectF KQCommentRect::rectOfPoints()
{
    const QPointF first = scaledPointAtIndex(0);
    const QPointF last = scaledPointAtIndex(transedPoints().size() - 1);
    // Cleared only after both ends have been read; scaleRect caches the result, so the points are
    // not needed again.
    clearPoints();
    return QRectF(first, QSizeF(last.x() - first.x(), last.y() - first.y()));
}

QRectF KQCommentRect::buildScaleRect()
{
    return rectOfPoints();
}

// The box is normalised for the path, so a box drawn up or left strokes the
// same rectangle.
LineControl::StrokedPath KQCommentRect::buildBezierPath()
{
    LineControl::StrokedPath stroked;
    stroked.lineWidth = scalePenSize();
    const QRectF box = scaleRect().normalized();
    if (drawMode() == QLatin1String("04"))
        stroked.path.addEllipse(box);
    else
        stroked.path.addRect(box);
    return stroked;
}

QRectF KQCommentRect::paintBounds()
{
    // Half the pen lies outside the box's edge, plus a pixel of slack; for example, pen 4 gives a
    // margin of 3 on every side.
    const double margin = scalePenSize() / 2 + 1;
    return scaleRect().normalized().adjusted(-margin, -margin, margin, margin);
}
