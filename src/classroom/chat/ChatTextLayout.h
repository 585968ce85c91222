#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

class QPainter;
class QPointF;

// One chat line laid out once: 16-pixel system text wrapped at word
// boundaries within 132 pixels, a word longer than that broken anywhere.
// What is laid out is bounded, whoever wrote the line: at most kMaxShownUnits
// UTF-16 units and kMaxShownBreaks line breaks, "…" in place of the rest, and
// every run of text without a break opportunity is given one where it would
// pass the width, so wrapping stays linear in the length. The row is measured
// and drawn from the same layout, so the text fits its row. Main thread only
// (fonts).
class ChatTextLayout
{
public:
    static constexpr double kMaxWidth = 132;
    static constexpr int kFontPixelSize = 16;
    static constexpr qsizetype kMaxShownUnits = 10000;
    static constexpr int kMaxShownBreaks = 500;

    explicit ChatTextLayout(const QString &text);
    ChatTextLayout(const ChatTextLayout &) = delete;
    ChatTextLayout &operator=(const ChatTextLayout &) = delete;

    static QFont font();

    // The text as shown: the given one, or its bounded beginning and "…".
    const QString &shownText() const { return m_shownText; }
    // The bounding size of the laid-out text (width at most kMaxWidth).
    QSizeF size() const { return m_size; }
    int lineCount() const { return m_layout.lineCount(); }
    // Draws the lines that meet the clip (none: all) with the text's top-left
    // corner at the point.
    void draw(QPainter *painter, const QPointF &topLeft, const QRectF &clip = QRectF()) const;

private:
    QString m_shownText;
    QTextLayout m_layout;
    QSizeF m_size;
};
