/*
 * Paints an outline over the base button's own drawing, using the colour and width that setBorder
 * stores before it asks for a repaint; a non-positive width or an invalid colour draws none.
 */
#include "login/KoBorderedButton.h"

#include <QPainter>

void KoBorderedButton::setBorder(const QColor &color, qreal width)
{
    m_borderColor = color;
    m_borderWidth = width;
    update();
}

void KoBorderedButton::paintEvent(QPaintEvent *event)
{
    KoBaseButton::paintEvent(event);
    if (m_borderWidth <= 0 || !m_borderColor.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline lies inside the edge, as a layer's border does.
    const qreal inset = m_borderWidth / 2;
    const QRectF edge = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // A width of 2 gives an inset of 1, so a 100-wide avatar with corner radius 50 gets a 98-wide
    // rect at radius 49; qMax stops the radius from going negative.
    const qreal radius = qMax<qreal>(0, cornerRadius() - inset);
    painter.setPen(QPen(m_borderColor, m_borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(edge, radius, radius);
}
