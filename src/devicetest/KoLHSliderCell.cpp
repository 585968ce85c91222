/*
 * Computes the slider's geometry from the value's fraction and paints it: a grey rounded track,
 * the accent fill over it, then the knob square on top.
 */
#include "devicetest/KoLHSliderCell.h"

#include "ui/ColorCustom.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

double KoLHSliderCell::fraction(double value, double minimum, double maximum)
{
    // An empty or inverted range gives 0: no fill, knob at the left.
    if (maximum <= minimum)
        return 0;
    return std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0);
}

QRectF KoLHSliderCell::trackRect(const QRectF &bar)
{
    return QRectF(bar.topLeft(), QSizeF(bar.width(), kTrackHeight));
}

QRectF KoLHSliderCell::filledRect(const QRectF &bar, double f, qreal sliderWidth)
{
    // The length uses the slider's width less 8, so at f = 1 on a 100-wide slider it is 92 long;
    // max keeps a slider under 8 wide from a negative width.
    return QRectF(bar.topLeft(), QSizeF(std::max<qreal>(0, f * (sliderWidth - 8)), kTrackHeight));
}

QRectF KoLHSliderCell::knobRectFlipped(const QRectF &bounds, double f, bool hideMark)
{
    if (hideMark)
        return QRectF();
    // The left edge moves over width − knob size, so at f = 1 the knob's right edge meets the
    // slider's edge.
    const float x = std::round(float(f * (bounds.width() - kKnobSize)));
    const float y = std::round(float((bounds.height() - kKnobSize) * 0.5 + bounds.y()));
    return QRectF(x, y, kKnobSize, kKnobSize);
}

void KoLHSliderCell::draw(QPainter &painter, const QRectF &bounds, double f) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The track lies in the middle of the slider's height.
    const QRectF bar(bounds.x(), bounds.y() + (bounds.height() - kTrackHeight) / 2, bounds.width(), kTrackHeight);
    const qreal radius = kTrackHeight / 2;
    painter.setBrush(ColorCustom::rgbColor(187, 187, 187));
    painter.drawRoundedRect(trackRect(bar), radius, radius);
    const QRectF filled = filledRect(bar, f, bounds.width());
    // At f = 0 the fill is zero-wide, so only the track shows.
    if (!filled.isEmpty()) {
        painter.setBrush(ColorCustom::rgbColor(233, 79, 99));
        painter.drawRoundedRect(filled, radius, radius);
    }
    const QRectF knob = knobRectFlipped(bounds, f, m_hideMark);
    if (!knob.isEmpty())
        painter.fillRect(knob, ColorCustom::rgbColor(233, 79, 99));
}
