#include "classroom/chat/ChatTextLayout.h"

#include "foundation/TextCut.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar kEllipsis(0x2026);
constexpr QChar kZeroWidthSpace(0x200B);

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator || c == QChar(0x85);
}

QString boundedText(const QString &text)
{
    qsizetype end = std::min(text.size(), ChatTextLayout::kMaxShownUnits);
    int breaks = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (isLineBreak(text[i]) && ++breaks > ChatTextLayout::kMaxShownBreaks) {
            end = i;
            break;
        }
    }
    if (end == text.size())
        return text;
    return text.left(TextCut::pairSafeEnd(text, end)) + kEllipsis;
}

// The text handed to the layout: line feeds (typed with Ctrl+Return) become
// line separators, and a zero-width space goes wherever a run without spaces
// would pass the width. The layout then never looks further than about one
// line ahead for a place to break, where an unbroken run would make it scan
// the rest of the run for every line it fills.
QString layoutText(const QString &shown)
{
    const QFontMetricsF metrics(ChatTextLayout::font());
    QString laidOut;
    laidOut.reserve(shown.size() + shown.size() / 8);
    qreal run = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c == u'\n') {
            laidOut += QChar::LineSeparator;
            run = 0;
            continue;
        }
        if (c == u' ' || c == u'\t' || isLineBreak(c)) {
            laidOut += c;
            run = 0;
            continue;
        }
        // A low surrogate or a combining mark stays with the character before.
        if (c.isLowSurrogate() || c.isMark()) {
            laidOut += c;
            continue;
        }
        const bool pair = c.isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate();
        const qreal advance = pair ? metrics.horizontalAdvance(shown.mid(i, 2)) : metrics.horizontalAdvance(c);
        if (run > 0 && run + advance > ChatTextLayout::kMaxWidth) {
            laidOut += kZeroWidthSpace;
            run = 0;
        }
        run += advance;
        laidOut += c;
    }
    return laidOut;
}

} // namespace

ChatTextLayout::ChatTextLayout(const QString &text)
    : m_shownText(boundedText(text))
    , m_layout(layoutText(m_shownText), font())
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
