/*
 * Draws the bar in layers on each paint: the stripes' phase moves one step, the dark bezel is
 * drawn, and, once some progress is reached, the green bar, its clipped diagonal stripes and a
 * light line fill the rectangle that progressRect computes from the value and the widget size.
 * Animation is only a timer, owned through setAnimator, whose timeouts request repaints; the paint
 * itself moves the stripes.
 */
#include "home/LBProgressBar.h"

#include "ui/ColorCustom.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// Both corner radii use kCornerRadius, so the bezel, the bar and the stripe clip share one
// rounding.
QPainterPath roundedRect(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, LBProgressBar::kCornerRadius, LBProgressBar::kCornerRadius);
    return path;
}

// A gradient from the top edge of the rectangle to its bottom edge.
QLinearGradient verticalGradient(const QRectF &rect, const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

void strokeLine(QPainter &painter, const QPointF &from, const QPointF &to, const QColor &color)
{
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(from, to);
}

} // namespace

LBProgressBar::LBProgressBar(QWidget *parent)
    : QWidget(parent)
{
}

// Stops and deletes any running timer through setAnimator before the widget goes.
LBProgressBar::~LBProgressBar()
{
    setAnimator(nullptr);
}

void LBProgressBar::setDoubleValue(double value)
{
    m_doubleValue = value;
    update();
    // The comparison is exact: a value of 99.999 with a maximum of 100 leaves the animation
    // running. With the default true flag the animation is never stopped here.
    if (!m_displayedWhenStopped && value == m_maxValue)
        stopAnimation();
}

void LBProgressBar::setAnimator(QTimer *timer)
{
    // Setting the same timer again must return here, or the code below would delete the timer it
    // is about to keep.
    if (m_animator == timer)
        return;
    // m_animator is a QPointer, so a timer deleted elsewhere reads as null here and is not deleted
    // twice.
    if (m_animator) {
        m_animator->stop();
        delete m_animator;
    }
    m_animator = timer;
    if (timer)
        timer->setParent(this);
}

void LBProgressBar::startAnimation()
{
    if (m_animator)
        return;
    // Made without a parent; setAnimator then parents it to the bar. Each timeout only schedules a
    // repaint.
    auto *timer = new QTimer;
    timer->setInterval(kAnimationIntervalMs);
    connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setAnimator(timer);
    timer->start();
}

void LBProgressBar::stopAnimation()
{
    setAnimator(nullptr);
}

void LBProgressBar::advanceAnimationPhase()
{
    // Trace: at 13 the test fails and the offset becomes 14; at 14 it is reset to 0, so the phase
    // takes the values 0 to 14.
    if (m_progressOffset > kStripeSpacing - 1)
        m_progressOffset = 0;
    else
        m_progressOffset += 1;
}

double LBProgressBar::fraction() const
{
    // Only the range uses the minimum: with min 0, max 100 and value 40 the result is 0.4. A zero
    // range gives 0 instead of a division by zero.
    const double range = m_maxValue - m_minValue;
    return range != 0 ? m_doubleValue / range : 0;
}

QRectF LBProgressBar::progressRect() const
{
    // Example: a 200-wide widget at 0.4 gives 200 × 0.4 − 3 = 77; a negative width becomes 1. The
    // rectangle is inset 1.5 from the top-left and is 4 shorter than the widget.
    double width = this->width() * fraction() - 3;
    if (width < 0)
        width = 1;
    return QRectF(1.5, 1.5, width, height() - 4);
}

void LBProgressBar::paintEvent(QPaintEvent *)
{
    // The phase advances on every paint, whatever caused it, so any repaint moves the stripes one
    // unit.
    advanceAnimationPhase();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBezel(painter);
    // With nothing reached only the empty bezel is drawn.
    if (m_doubleValue == 0 || fraction() == 0)
        return;
    const QRectF bounds = progressRect();
    drawProgressWithBounds(painter, bounds);
    drawStripesInBounds(painter, bounds);
    drawShadowInBounds(painter, bounds);
}

void LBProgressBar::drawBezel(QPainter &painter) const
{
    const QRectF bounds(0, 0, width(), height());
    painter.save();
    // A faint light edge along the lower half only.
    painter.setClipRect(QRectF(0, bounds.height() / 2, bounds.width(), bounds.height() / 2));
    painter.setPen(QPen(ColorCustom::rgbaColor(255, 255, 255, 0.2), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(QRectF(0.5, 0, bounds.width() - 1, bounds.height() - 1)));
    painter.restore();

    // The dark body is filled after the light edge and one unit shorter, so only the bottom rim of
    // that edge stays visible; a dark line along the top, 10 in from each side, follows.
    painter.fillPath(roundedRect(QRectF(0, 0, bounds.width(), bounds.height() - 1)), ColorCustom::rgbColor(25, 29, 33));
    strokeLine(painter, QPointF(10, 0), QPointF(bounds.width() - 10, 0), ColorCustom::rgbColor(17, 20, 23));
}

void LBProgressBar::drawProgressWithBounds(QPainter &painter, const QRectF &bounds) const
{
    painter.fillPath(roundedRect(bounds), verticalGradient(bounds, ColorCustom::rgbColor(223, 237, 180),
                                                           ColorCustom::rgbColor(156, 200, 84)));
}

void LBProgressBar::drawStripesInBounds(QPainter &painter, const QRectF &bounds) const
{
    QPainterPath stripes;
    // Enough stripes to cover the bar after the phase shifts them right: for a 77-wide bar, 77/14
    // + 14 = 5.5 + 14 = 19.5, so k runs 0 to 19; the clip below cuts off whatever lies past the
    // bar.
    const double count = bounds.width() / kStripeSpacing + kStripeSpacing;
    for (int k = 0; k <= count; ++k)
        stripes.addPath(stripeWithOrigin(QPointF(m_progressOffset + kStripeSpacing * k, 1.5), bounds));

    painter.save();
    painter.setClipPath(roundedRect(bounds));
    painter.fillPath(stripes, verticalGradient(bounds, ColorCustom::rgbColor(182, 216, 86),
                                               ColorCustom::rgbColor(126, 187, 55)));
    painter.restore();
}

QPainterPath LBProgressBar::stripeWithOrigin(const QPointF &origin, const QRectF &bounds) const
{
    const double x = origin.x();
    const double y = origin.y();
    const double h = bounds.height();
    QPainterPath stripe;
    // A parallelogram leaning left: its top edge runs 7 from the origin, and its bottom edge, over
    // the full bar height, starts 8 further left.
    stripe.moveTo(x, y);
    stripe.lineTo(x + 7, y);
    stripe.lineTo(x - 1, y + h);
    stripe.lineTo(x - 8, y + h);
    stripe.closeSubpath();
    return stripe;
}

void LBProgressBar::drawShadowInBounds(QPainter &painter, const QRectF &bounds) const
{
    // A light line at y 2 from x 0 across the bar's width, over the bar's upper edge.
    strokeLine(painter, QPointF(0, 2), QPointF(bounds.width(), 2), ColorCustom::rgbColor(223, 238, 181));
}
