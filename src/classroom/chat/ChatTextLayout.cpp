#include "classroom/chat/ChatTextLayout.h"

#include "foundation/TextCut.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar kEllipsis(0x2026);
constexpr QChar kZeroWidthSpace(0x200B);

thread_local quint64 t_workOnThisThread = 0;

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator || c == QChar(0x85);
}

// The units of the character that starts at i (two for a surrogate pair).
qsizetype characterUnits(const QString &text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

char32_t codePoint(const QString &text, qsizetype i, qsizetype units)
{
    return units == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
}

// A line feed (typed with Ctrl+Return) is a line separator to the layout,
// which treats a line feed as a character of its own.
QString withLineSeparators(QString text)
{
    return text.replace(u'\n', QChar::LineSeparator);
}

struct LaidOutText
{
    QString text;
    QList<qsizetype> insertedBreaks; // where zero-width spaces went, in `text`
};

// The text handed to the layout: line feeds become line separators, and a
// zero-width space goes wherever a run without spaces would pass the width.
// The layout then never looks further than about one line ahead for a place
// to break, where an unbroken run would make it scan the rest of the run for
// every line it fills. Advances are measured once per character: one that the
// font lacks is looked for in every fallback font each time.
LaidOutText layoutText(const QString &shown)
{
    const QFontMetricsF metrics(ChatTextLayout::font());
    QHash<char32_t, qreal> advances;
    LaidOutText laidOut;
    laidOut.text.reserve(shown.size() + shown.size() / 8);
    qreal run = 0;
    for (qsizetype i = 0; i < shown.size();) {
        const qsizetype units = characterUnits(shown, i);
        const QChar c = shown[i];
        const char32_t ucs4 = codePoint(shown, i, units);
        if (c == u' ' || c == u'\t' || isLineBreak(c)) {
            run = 0;
        } else if (!QChar::isMark(ucs4)) { // a mark stays with the character before
            auto advance = advances.constFind(ucs4);
            if (advance == advances.cend())
                advance = advances.insert(ucs4, units == 1 ? metrics.horizontalAdvance(c)
                                                           : metrics.horizontalAdvance(shown.mid(i, units)));
            if (run > 0 && run + *advance > ChatTextLayout::kMaxWidth) {
                laidOut.insertedBreaks.append(laidOut.text.size());
                laidOut.text += kZeroWidthSpace;
                run = 0;
            }
            run += *advance;
        }
        laidOut.text += QStringView(shown).mid(i, units);
        i += units;
    }
    laidOut.text = withLineSeparators(laidOut.text);
    return laidOut;
}

QTextOption layoutOption(bool rightToLeft)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
}

} // namespace

QString ChatTextLayout::boundedText(const QString &text)
{
    qsizetype end = std::min(text.size(), kMaxShownUnits);
    int breaks = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (isLineBreak(text[i]) && ++breaks > kMaxShownBreaks) {
            end = i;
            break;
        }
    }
    end = TextCut::pairSafeEnd(text, end);
    QString shown;
    shown.reserve(end + 1);
    int marks = 0;
    for (qsizetype i = 0; i < end;) {
        const qsizetype units = std::min(characterUnits(text, i), end - i);
        if (!QChar::isMark(codePoint(text, i, units)))
            marks = 0;
        else if (++marks > kMaxMarksPerCharacter) {
            i += units;
            continue;
        }
        shown += QStringView(text).mid(i, units);
        i += units;
    }
    if (end < text.size())
        shown += kEllipsis;
    return shown;
}

ChatTextLayout::ChatTextLayout(const QString &text)
    : m_shownText(boundedText(text))
{
    ++t_workOnThisThread;
    const LaidOutText laidOut = layoutText(m_shownText);
    m_rightToLeft = laidOut.text.isRightToLeft();
    QTextLayout layout(laidOut.text, font());
    layout.setTextOption(layoutOption(m_rightToLeft));
    qreal y = 0;
    qreal width = 0;
    qsizetype breaksBefore = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kMaxWidth);
        line.setPosition(QPointF(0, y));
        while (breaksBefore < laidOut.insertedBreaks.size() && laidOut.insertedBreaks[breaksBefore] < line.textStart())
            ++breaksBefore;
        m_lines.append(Line{qint32(line.textStart() - breaksBefore), float(y)});
        y += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    m_lines.squeeze();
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
    ++t_workOnThisThread;
    // The first line that ends below the clip's top.
    auto line = m_lines.cbegin();
    if (!clip.isNull()) {
        line = std::upper_bound(m_lines.cbegin(), m_lines.cend(), float(clip.top()),
                                [](float top, const Line &l) { return top < l.top; });
        if (line != m_lines.cbegin())
            --line;
    }
    const QFont shownFont = font();
    const QTextOption option = layoutOption(m_rightToLeft);
    for (; line != m_lines.cend(); ++line) {
        if (!clip.isNull() && line->top >= clip.bottom())
            break;
        const bool lastLine = line + 1 == m_lines.cend();
        qsizetype end = lastLine ? m_shownText.size() : (line + 1)->start;
        // Spaces where a line wraps hang past its end and take no room.
        while (!lastLine && end > line->start && m_shownText[end - 1] == u' ')
            --end;
        // The line alone, holding the characters it held when the whole text
        // was laid out.
        QTextLayout alone(withLineSeparators(m_shownText.mid(line->start, end - line->start)), shownFont);
        alone.setTextOption(option);
        alone.beginLayout();
        QTextLine only = alone.createLine();
        if (only.isValid()) {
            only.setLineWidth(kMaxWidth);
            // A character wider than the line alone may wrap differently.
            if (only.textLength() < alone.text().size())
                only.setNumColumns(int(alone.text().size()), kMaxWidth);
            only.setPosition(QPointF(0, line->top));
        }
        alone.endLayout();
        alone.draw(painter, topLeft);
    }
}

quint64 ChatTextLayout::workOnThisThread()
{
    return t_workOnThisThread;
}

QImage ChatTextLayout::picture(const QRectF &area, qreal devicePixelRatio, const QColor &background) const
{
    const QSize pixels(int(std::ceil(area.width() * devicePixelRatio)), int(std::ceil(area.height() * devicePixelRatio)));
    QImage picture(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(background);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.translate(-area.topLeft());
    draw(&painter, QPointF(0, 0), area);
    return picture;
}
