/*
 * Scales a board point into view coordinates lazily and caches the product.
 */
#include "whiteboard/KQPoint.h"

QPointF KQPoint::scalePointWithBBScaleFactor(double factor)
{
    if (m_scalePoint.isNull())
        m_scalePoint = QPointF(double(m_x) * factor, double(m_y) * factor);
    return m_scalePoint;
}
