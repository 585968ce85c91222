#include "classroom/chat/ChatTextLayout.h"

#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

QString withLineSeparators(const QString &text)
{
    // Line breaks typed with Ctrl+Return stay breaks inside the layout.
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return shown;
}

} // namespace

ChatTextLayout::ChatTextLayout(const QString &text)
    : m_layout(withLineSeparators(text), font())
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
    qreal y = 0;
    qreal width = 0;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(kMaxWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    m_layout.endLayout();
    m_size = text.isEmpty() ? QSizeF(0, 0) : QSizeF(std::ceil(std::min(width, kMaxWidth)), std::ceil(y));
}

QFont ChatTextLayout::font()
{
    QFont font;
    font.setPixelSize(kFontPixelSize);
    return font;
}

void ChatTextLayout::draw(QPainter *painter, const QPointF &topLeft, const QRectF &clip) const
{
    m_layout.draw(painter, topLeft, {}, clip);
}
