#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class QPointF;

// One chat line measured once: 16-pixel system text wrapped at word
// boundaries within 132 pixels, a word longer than that broken anywhere.
// What is laid out is bounded, whoever wrote the line: at most kMaxShownUnits
// UTF-16 units and kMaxShownBreaks line breaks, "…" in place of the rest, at
// most kMaxMarksPerCharacter combining marks on one character (the limit of
// Unicode's stream-safe text; the rest are not shown), and every run of text
// without a break opportunity is given one where it would pass the width, so
// wrapping stays linear in the length.
//
// Only where each line starts and its height are kept: a line's glyphs are
// laid out again when it is drawn, so a kept line costs little more than its
// text, and drawing a tall line costs only the lines that show. Any thread:
// each layout and drawing uses fonts and text layouts of its own, and a made
// layout is never changed, so threads may share one.
class ChatTextLayout
{
public:
    static constexpr double kMaxWidth = 132;
    static constexpr int kFontPixelSize = 16;
    static constexpr qsizetype kMaxShownUnits = 10000;
    static constexpr int kMaxShownBreaks = 500;
    static constexpr int kMaxMarksPerCharacter = 30;

    explicit ChatTextLayout(const QString &text);

    static QFont font();
    // The text as a line shows it: the given one, or its bounded beginning
    // and "…". Reads at most kMaxShownUnits + 1 units of the text.
    static QString boundedText(const QString &text);

    const QString &shownText() const { return m_shownText; }
    // The bounding size of the laid-out text (width at most kMaxWidth).
    QSizeF size() const { return m_size; }
    int lineCount() const { return int(m_lines.size()); }
    // Draws the lines that meet the clip (none: all) with the text's top-left
    // corner at the point.
    void draw(QPainter *painter, const QPointF &topLeft, const QRectF &clip = QRectF()) const;
    // The part of the text within the area (in the text's coordinates), drawn
    // in black on a transparent picture at that pixel ratio, at least as large
    // as the area: its pixels are rounded up. A glyph with colours of its own
    // (an emoji) keeps them when the picture is laid over the bubble.
    QImage picture(const QRectF &area, qreal devicePixelRatio) const;

    // How many texts the calling thread has laid out or drawn: the work that
    // belongs on a worker, away from the main thread.
    static quint64 workOnThisThread();

private:
    struct Line
    {
        qint32 start; // in the shown text
        float top;
    };

    QString m_shownText;
    QList<Line> m_lines;
    QSizeF m_size;
    bool m_rightToLeft = false;
};
