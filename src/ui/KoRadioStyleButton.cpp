/*
 * Draws a radio-style option: a round outline, filled with a dot while the select state is on,
 * followed by the title. sizeHint() adds the indicator, the spacing and the title's advance, and
 * takes the taller of the indicator and the font as height.
 */
#include "ui/KoRadioStyleButton.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
const QColor kIndicatorColor(233, 79, 99);
const QColor kOutlineColor(160, 160, 160);
const QColor kTitleColor(80, 80, 80);
} // namespace

void KoRadioStyleButton::setSelectState(bool selected)
{
    // The painting depends on the select state, so a repaint is scheduled after the base stores
    // it.
    KoBaseButton::setSelectState(selected);
    update();
}

QSize KoRadioStyleButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(kIndicatorSize + kSpacing + metrics.horizontalAdvance(text()),
                 qMax(kIndicatorSize, metrics.height()));
}

void KoRadioStyleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset and the size of 11 keep the 1-pixel antialiased outline on pixel
    // centres, centred vertically.
    const QRectF indicator(0.5, (height() - kIndicatorSize) / 2.0 + 0.5, kIndicatorSize - 1, kIndicatorSize - 1);
    painter.setPen(QPen(selectState() ? kIndicatorColor : kOutlineColor, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(indicator);
    if (selectState()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kIndicatorColor);
        // An inset of 3 on each side leaves a dot 11 - 6 = 5 pixels wide.
        painter.drawEllipse(indicator.adjusted(3, 3, -3, -3));
    }
    painter.setPen(kTitleColor);
    painter.setFont(font());
    const QRectF title(kIndicatorSize + kSpacing, 0, width() - kIndicatorSize - kSpacing, height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
