#include "whiteboard/KQCommentPath.h"

#include "foundation/JsonValue.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

void KQCommentPath::setReceivedShapeInfo(const QJsonObject &info)
{
    KQBaseShape::setReceivedShapeInfo(info);
    m_lineWidth = std::clamp<qint64>(JsonValue::toInt(info.value(QLatin1String("lineWidth"))), 0, kLargestSize);
}

// A width that is not a number, or negative, is drawn as the thinnest line;
// none is wider than the largest board.
double KQCommentPath::scalePenSize()
{
    if (!m_scalePenSize) {
        const double width = double(m_lineWidth) * bbScaleFactor();
        m_scalePenSize = std::isfinite(width) ? std::clamp(width, 0.0, double(kLargestSize)) : 0.0;
    }
    return *m_scalePenSize;
}

const LineControl::StrokedPath &KQCommentPath::shapeBezierPath()
{
    if (!m_shapeBezierPath)
        m_shapeBezierPath = buildBezierPath();
    return *m_shapeBezierPath;
}

LineControl::StrokedPath &KQCommentPath::editableBezierPath()
{
    shapeBezierPath();
    return *m_shapeBezierPath;
}

LineControl::StrokedPath KQCommentPath::drawingPath()
{
    return m_shapeBezierPath ? *m_shapeBezierPath : buildBezierPath();
}

const QList<QPointF> &KQCommentPath::viewPoints()
{
    if (!m_viewPoints) {
        QList<QPointF> points;
        points.reserve(transedPoints().size());
        for (qsizetype i = 0; i < transedPoints().size(); ++i)
            points.append(scaledPointAtIndex(i));
        m_viewPoints = std::move(points);
        clearPoints();
    }
    return *m_viewPoints;
}

// The curves of a stroke stay within the hull of its points.
QRectF KQCommentPath::paintBounds()
{
    QRectF bounds;
    if (m_shapeBezierPath) {
        bounds = m_shapeBezierPath->path.controlPointRect();
    } else {
        const QList<QPointF> &points = viewPoints();
        if (points.isEmpty())
            return {};
        bounds = QPolygonF(points).boundingRect();
    }
    const double margin = (m_shapeBezierPath ? m_shapeBezierPath->lineWidth : scalePenSize()) / 2 + 1;
    return bounds.adjusted(-margin, -margin, margin, margin);
}

// The stroke runs from the first point through the midpoints between
// neighbours, each reached by a quadratic curve whose control point is the
// point between them, and ends at the last point. With no points the path
// stays empty.
LineControl::StrokedPath KQCommentPath::buildBezierPath()
{
    LineControl::StrokedPath stroked = LineControl::koBezirePath(scalePenSize());
    const QList<QPointF> &points = viewPoints();
    const qsizetype count = points.size();
    if (count > 0) {
        QPainterPath &path = stroked.path;
        path.reserve(int(count * 3 + 2));
        QPointF previous = points[0];
        path.moveTo(previous);
        if (count == 1) {
            path.lineTo(previous);
        } else {
            QPointF current = points[1];
            path.lineTo((previous + current) / 2);
            for (qsizetype j = 2; j < count; ++j) {
                previous = current;
                current = points[j];
                path.quadTo(previous, (previous + current) / 2);
            }
            path.lineTo(current);
        }
    }
    return stroked;
}

void KQCommentPath::writeShapeInfo(QJsonObject &info) const
{
    KQBaseShape::writeShapeInfo(info);
    info.insert(QLatin1String("lineWidth"), m_boardLineWidth.value_or(m_lineWidth));
}

void KQCommentPath::keepBoardUnits(double scale)
{
    m_boardLineWidth = boardUnits(double(m_lineWidth), scale);
}
