#include "whiteboard/KQCommentPath.h"

#include "foundation/JsonValue.h"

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
    if (m_scalePenSize <= 0) {
        const double width = double(m_lineWidth) * bbScaleFactor();
        m_scalePenSize = std::isfinite(width) ? std::clamp(width, 0.0, double(kLargestSize)) : 0.0;
    }
    return m_scalePenSize;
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

// The stroke runs from the first point through the midpoints between
// neighbours, each reached by a quadratic curve whose control point is the
// point between them, and ends at the last point. With no points the path
// stays empty.
LineControl::StrokedPath KQCommentPath::buildBezierPath()
{
    LineControl::StrokedPath stroked = LineControl::koBezirePath(scalePenSize());
    const qsizetype count = transedPoints().size();
    if (count > 0) {
        QPainterPath &path = stroked.path;
        path.reserve(int(std::min<qsizetype>(count * 3 + 2, 1 << 28)));
        QPointF previous = scaledPointAtIndex(0);
        path.moveTo(previous);
        if (count == 1) {
            path.lineTo(previous);
        } else {
            QPointF current = scaledPointAtIndex(1);
            path.lineTo((previous + current) / 2);
            for (qsizetype j = 2; j < count; ++j) {
                previous = current;
                current = scaledPointAtIndex(j);
                path.quadTo(previous, (previous + current) / 2);
            }
            path.lineTo(current);
        }
    }
    clearPoints();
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
