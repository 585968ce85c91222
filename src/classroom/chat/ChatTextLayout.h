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
// The row is measured and drawn from the same layout, so the text fits its
// row. Main thread only (fonts).
class ChatTextLayout
{
public:
    static constexpr double kMaxWidth = 132;
    static constexpr int kFontPixelSize = 16;

    explicit ChatTextLayout(const QString &text);
    ChatTextLayout(const ChatTextLayout &) = delete;
    ChatTextLayout &operator=(const ChatTextLayout &) = delete;

    static QFont font();

    // The bounding size of the laid-out text (width at most kMaxWidth).
    QSizeF size() const { return m_size; }
    // Draws the lines that meet the clip (none: all) with the text's top-left
    // corner at the point.
    void draw(QPainter *painter, const QPointF &topLeft, const QRectF &clip = QRectF()) const;

private:
    QTextLayout m_layout;
    QSizeF m_size;
};
