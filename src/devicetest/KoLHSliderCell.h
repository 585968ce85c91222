#pragma once

#include <QRectF>

class QPainter;

// The look of the flat slider: a thin grey track, filled in the accent colour
// up to the value, and a square knob that can be hidden. Geometry is given by
// pure functions of the value's fraction f = (value − minimum) ÷ (maximum −
// minimum).
class KoLHSliderCell
{
public:
    static constexpr qreal kTrackHeight = 5;
    static constexpr qreal kKnobSize = 10;

    bool isHideMark() const { return m_hideMark; }
    void setIsHideMark(bool hide) { m_hideMark = hide; }
    // A disabled cell cannot be dragged.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    static double fraction(double value, double minimum, double maximum);
    // The whole track, at the bar rectangle's origin.
    static QRectF trackRect(const QRectF &bar);
    // The filled part: as long as f of the slider's width less 8.
    static QRectF filledRect(const QRectF &bar, double f, qreal sliderWidth);
    // The knob square, rounded to whole numbers; empty when the knob is hidden.
    static QRectF knobRectFlipped(const QRectF &bounds, double f, bool hideMark);

    void draw(QPainter &painter, const QRectF &bounds, double f) const;

private:
    bool m_hideMark = false;
    bool m_enabled = true;
};
