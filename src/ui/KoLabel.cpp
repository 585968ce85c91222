/*
 * Implements a plain-text label that sizes and paints itself instead of relying on QLabel's rich
 * layout. The size hint is the shown string's one-line width and line height. A multi-line label
 * reports a height for a given width by wrapping at any character. Painting elides a single-line
 * string at the right, or wraps a multi-line one. The line mode feeds textFlags, the height
 * calculation and the painting alike, so changing it refreshes the geometry and repaints.
 */
#include "ui/KoLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>
#include <limits>

KoLabel::KoLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    setMargin(0);
    setIndent(0);
}

KoLabel *KoLabel::singleLine(QWidget *parent)
{
    auto *label = new KoLabel(parent);
    label->setLineMode(LineMode::SingleLine);
    return label;
}

KoLabel *KoLabel::multiLine(QWidget *parent)
{
    auto *label = new KoLabel(parent);
    label->setLineMode(LineMode::MultiLine);
    return label;
}

void KoLabel::setLineMode(LineMode mode)
{
    m_lineMode = mode;
    updateGeometry();
    update();
}

void KoLabel::setText(const QString &text)
{
    m_text = text;
    // QString() leaves the displayed text untouched, while an empty but non-null string clears it.
    // Only the stored text always changes.
    if (!text.isNull())
        QLabel::setText(text);
}

int KoLabel::textFlags() const
{
    // The label's alignment combined with either any-character wrapping or a single line.
    const int wrap = m_lineMode == LineMode::MultiLine ? int(Qt::TextWrapAnywhere) : int(Qt::TextSingleLine);
    return int(alignment()) | wrap;
}

qreal KoLabel::textHeightForWidth(qreal width) const
{
    const QFontMetricsF metrics(font());
    // These cases take one line height, rounded up; a line height of 15.4 gives 16.
    if (m_lineMode == LineMode::SingleLine || stringValue().isEmpty())
        return std::ceil(metrics.height());
    // The width is kept at least 1 so the layout box is never zero-width. The height is large
    // enough not to limit the wrap, yet divided by four to stay clear of int limits.
    const QRectF bounds(0, 0, std::max<qreal>(width, 1), std::numeric_limits<int>::max() / 4);
    return std::ceil(metrics.boundingRect(bounds, int(Qt::AlignLeft | Qt::AlignTop) | Qt::TextWrapAnywhere,
                                          stringValue())
                         .height());
}

QSizeF KoLabel::textSize() const
{
    const QFontMetricsF metrics(font());
    return QSizeF(std::ceil(metrics.horizontalAdvance(stringValue())), std::ceil(metrics.height()));
}

QSize KoLabel::sizeHint() const
{
    return textSize().toSize();
}

QSize KoLabel::minimumSizeHint() const
{
    // A minimum width of 0 lets layouts shrink the label below its text; painting then elides or
    // wraps what does not fit.
    return QSize(0, textSize().toSize().height());
}

bool KoLabel::hasHeightForWidth() const
{
    return m_lineMode == LineMode::MultiLine;
}

int KoLabel::heightForWidth(int width) const
{
    return int(textHeightForWidth(width));
}

void KoLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    QString shown = stringValue();
    if (m_lineMode == LineMode::SingleLine)
        shown = fontMetrics().elidedText(shown, Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, textFlags(), palette(), isEnabled(), shown, foregroundRole());
}
