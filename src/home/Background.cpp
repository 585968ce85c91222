/*
 * Fills the whole widget with a radial gradient centred in its rect.
 */
#include "home/Background.h"

#include "ui/ColorCustom.h"

#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

void Background::paintEvent(QPaintEvent *)
{
    const QRectF bounds = rect();
    const QPointF centre = bounds.center();
    // Reaches the corners, as a gradient drawn in the bounds does.
    const double radius = qSqrt(centre.x() * centre.x() + centre.y() * centre.y());
    // A zero-size widget gives a radius of 0, so 1 is used instead.
    QRadialGradient gradient(centre, radius > 0 ? radius : 1);
    gradient.setColorAt(0, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    gradient.setColorAt(1, ColorCustom::rgbColor(32, 36, 41));
    QPainter painter(this);
    painter.fillRect(bounds, gradient);
}
