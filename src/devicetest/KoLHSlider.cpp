/*
 * Turns presses and left-button drags into a double value clamped to the range, which the cell
 * draws from its fraction. Code sets the range and value silently; only trackTo, reached from a
 * press or drag on an enabled cell, emits valueChanged, and only if the clamped value moved.
 */
#include "devicetest/KoLHSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

KoLHSlider::KoLHSlider(QWidget *parent)
    : QWidget(parent)
{
}

void KoLHSlider::setRange(double minimum, double maximum)
{
    m_minValue = minimum;
    // A maximum below the minimum collapses the range to the minimum, and the current value is
    // clamped again into it.
    m_maxValue = std::max(minimum, maximum);
    setDoubleValue(m_value);
}

void KoLHSlider::setDoubleValue(double value)
{
    const double clamped = std::clamp(value, m_minValue, m_maxValue);
    if (clamped == m_value)
        return;
    m_value = clamped;
    update();
}

void KoLHSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_cell.draw(painter, QRectF(rect()), KoLHSliderCell::fraction(m_value, m_minValue, m_maxValue));
}

void KoLHSlider::mousePressEvent(QMouseEvent *event)
{
    if (!m_cell.isEnabled()) {
        event->ignore();
        return;
    }
    trackTo(event->position().x());
}

void KoLHSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_cell.isEnabled() || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    trackTo(event->position().x());
}

void KoLHSlider::trackTo(qreal x)
{
    // The knob's centre follows the pointer.
    const qreal travel = std::max<qreal>(1, width() - KoLHSliderCell::kKnobSize);
    const double f = std::clamp((x - KoLHSliderCell::kKnobSize / 2) / travel, 0.0, 1.0);
    const double previous = m_value;
    setDoubleValue(m_minValue + f * (m_maxValue - m_minValue));
    if (m_value != previous)
        emit valueChanged(this);
}
