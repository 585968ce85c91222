#pragma once

#include "ui/KoFlippedView.h"

#include <QColor>
#include <QList>
#include <QPointF>

#include <optional>

// A view filled with a gradient from its left edge to its right edge.
class KoGradientView : public KoFlippedView
{
    Q_OBJECT

public:
    // The gradient's description, in the view's unit square: colours placed at
    // the locations in turn (a location without a colour is ignored), from the
    // start point to the end point.
    struct Gradient
    {
        QList<QColor> colors;
        QList<qreal> locations;
        QPointF startPoint;
        QPointF endPoint;
    };

    using KoFlippedView::KoFlippedView;

    // A view whose gradient runs from the first colour at the left edge to
    // the second at `percent` of the width, with the locations (0, percent, 1).
    static KoGradientView *gradientViewFromColor(const QColor &from, const QColor &to, qreal percent,
                                                 QWidget *parent = nullptr);

    const std::optional<Gradient> &gradientLayer() const { return m_gradient; }
    void setGradientLayer(const Gradient &gradient);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<Gradient> m_gradient;
};
