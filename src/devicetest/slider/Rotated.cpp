/*
 * Turns an image by painting it, rotated, onto a transparent premultiplied ARGB canvas that keeps
 * the source's pixel ratio.
 */
#include "devicetest/slider/Rotated.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Rotated {

QImage imageRotated(const QImage &image, double degrees)
{
    // fmod keeps the sign, so -450 becomes -90 and still gets the swapped canvas, while 720
    // becomes 0 and returns the image untouched.
    const double angle = std::fmod(degrees, 360.0);
    if (angle == 0 || image.isNull())
        return image;
    const int w = image.width();
    const int h = image.height();
    QSize canvas;
    const double quarter = std::fabs(angle);
    if (quarter == 90 || quarter == 270)
        canvas = QSize(h, w);
    else if (quarter == 180)
        canvas = QSize(w, h);
    else
        canvas = QSize(std::max(w, h) + 20, std::max(w, h) + 20);

    QImage turned(canvas, QImage::Format_ARGB32_Premultiplied);
    turned.setDevicePixelRatio(image.devicePixelRatio());
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode writes the image's pixels, transparency included, instead of blending them over
    // the canvas.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal ratio = image.devicePixelRatio();
    // Canvas sizes are in pixels but the painter works in device-independent units, hence the
    // division by the ratio. A 10×4 image at ratio 1 turned 90° gets a 4×10 canvas: the painter
    // moves to (2,5) and draws the image at (-5,-2).
    painter.translate(canvas.width() / (2.0 * ratio), canvas.height() / (2.0 * ratio));
    // Qt's y axis points down, so a positive angle turns clockwise there.
    painter.rotate(-angle);
    painter.drawImage(QPointF(-w / (2.0 * ratio), -h / (2.0 * ratio)), image);
    return turned;
}

} // namespace Rotated
