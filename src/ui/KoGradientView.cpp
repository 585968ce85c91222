/*
 * Fills the view with a linear gradient. The stored description's unit-square points are mapped
 * onto the view's rectangle, and its colours become stops at clamped locations. The factory builds
 * a left-to-right gradient from two colours and three locations.
 */
#include "ui/KoGradientView.h"

#include "ui/KoCreatable.h"

#include <QLinearGradient>
#include <QPainter>

KoGradientView *KoGradientView::gradientViewFromColor(const QColor &from, const QColor &to, qreal percent,
                                                      QWidget *parent)
{
    auto *view = ::create<KoGradientView>(parent);
    // Only two stops come out of this, because there are two colours. With percent 0.3, `from`
    // sits at 0 and `to` at 0.3, and the gradient holds `to` from 0.3 to the right edge.
    view->setGradientLayer(Gradient{{from, to}, {0, percent, 1}, QPointF(0, 0), QPointF(1, 0)});
    return view;
}

void KoGradientView::setGradientLayer(const Gradient &gradient)
{
    m_gradient = gradient;
    update();
}

void KoGradientView::paintEvent(QPaintEvent *event)
{
    KoFlippedView::paintEvent(event);
    // With no gradient or no colours, only the base painting (the white background) is drawn.
    if (!m_gradient || m_gradient->colors.isEmpty())
        return;
    const QRectF bounds = rect();
    // Maps a unit point to view coordinates. In a 200 × 50 view, (1, 0) becomes (200, 0).
    const auto toView = [&bounds](const QPointF &unit) {
        return QPointF(bounds.left() + unit.x() * bounds.width(), bounds.top() + unit.y() * bounds.height());
    };
    QLinearGradient fill(toView(m_gradient->startPoint), toView(m_gradient->endPoint));
    // Colours and locations are paired by index, and whatever is left over in the longer list is
    // ignored.
    const qsizetype stops = std::min(m_gradient->colors.size(), m_gradient->locations.size());
    for (qsizetype i = 0; i < stops; ++i)
        fill.setColorAt(std::clamp<qreal>(m_gradient->locations.at(i), 0, 1), m_gradient->colors.at(i));
    // Colours with no locations give one stop, which makes a solid fill in the first colour.
    if (stops == 0)
        fill.setColorAt(0, m_gradient->colors.first());
    QPainter painter(this);
    painter.fillRect(bounds, fill);
}
