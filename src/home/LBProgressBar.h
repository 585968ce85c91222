#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

// The striped, animated progress bar of the upload panel: a dark rounded
// bezel, and over it a green rounded bar whose diagonal stripes move one unit
// each time it is drawn. A running animation redraws it 30 times a second.
class LBProgressBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kAnimationIntervalMs = 1000 / 30;
    static constexpr double kStripeSpacing = 14;
    static constexpr double kCornerRadius = 10;

    explicit LBProgressBar(QWidget *parent = nullptr);
    ~LBProgressBar() override;

    double minValue() const { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; update(); }
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; update(); }
    double doubleValue() const { return m_doubleValue; }
    // Reaching the maximum stops the animation, unless the bar stays
    // displayed when stopped (the default).
    void setDoubleValue(double value);
    bool isDisplayedWhenStopped() const { return m_displayedWhenStopped; }
    void setDisplayedWhenStopped(bool displayed) { m_displayedWhenStopped = displayed; }

    // The stripes' phase, 0 at the start; advanced by each drawing.
    double progressOffset() const { return m_progressOffset; }
    void setProgressOffset(double offset) { m_progressOffset = offset; }

    // The running animation timer, or nullptr. Setting a new one stops and
    // releases the old one; the bar takes ownership of the new one.
    QTimer *animator() const { return m_animator; }
    void setAnimator(QTimer *timer);

    // Starts the repeating redraw, unless one already runs.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_animator != nullptr; }

    // Moves the stripes one unit on; after 13 they start again at 0.
    void advanceAnimationPhase();

    // The share of the range reached: the value divided by the range's width.
    double fraction() const;
    // The green bar's rectangle for the current value and size.
    QRectF progressRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawBezel(QPainter &painter) const;
    void drawProgressWithBounds(QPainter &painter, const QRectF &bounds) const;
    void drawStripesInBounds(QPainter &painter, const QRectF &bounds) const;
    QPainterPath stripeWithOrigin(const QPointF &origin, const QRectF &bounds) const;
    void drawShadowInBounds(QPainter &painter, const QRectF &bounds) const;

    double m_minValue = 0;
    double m_maxValue = 100;
    double m_doubleValue = 0;
    bool m_displayedWhenStopped = true;
    double m_progressOffset = 0;
    QPointer<QTimer> m_animator;
};
