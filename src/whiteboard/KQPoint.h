#pragma once

#include <QPointF>
#include <QtGlobal>

// A point of a received shape in board units, with its view point cached once
// the shape's scale factor has been applied.
class KQPoint
{
public:
    KQPoint() = default;
    KQPoint(qint64 x, qint64 y) : m_x(x), m_y(y) {}

    qint64 x() const { return m_x; }
    void setX(qint64 x) { m_x = x; }
    qint64 y() const { return m_y; }
    void setY(qint64 y) { m_y = y; }
    QPointF scalePoint() const { return m_scalePoint; }
    void setScalePoint(const QPointF &point) { m_scalePoint = point; }

    // The cached view point, or (x, y) times the factor, which is then cached.
    // A cached (0,0) counts as not computed and is worked out again.
    QPointF scalePointWithBBScaleFactor(double factor);

private:
    qint64 m_x = 0;
    qint64 m_y = 0;
    QPointF m_scalePoint;
};
