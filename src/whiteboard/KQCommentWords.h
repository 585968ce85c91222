#pragma once

#include "whiteboard/KQCommentRect.h"

#include <QFont>
#include <QTextCharFormat>

#include <memory>
#include <optional>

class QTextDocument;

// A text note: the text laid out in the box from its first point to its last,
// the box grown to the text's height. size is the font size in board units for
// a received note (in view pixels for the student's own).
//
// The laid-out text is a QTextDocument, a QObject of the thread that made
// it. A note keeps none, received or the student's own: it is laid out anew,
// on the thread that draws it, each time it is drawn (a document takes tens
// of kilobytes, far more than its text), so a note is plain data that the
// layer's worker may draw.
//
// A received note is bounded so that laying it out stays cheap: at most
// kMaxTextLength characters, a font no larger than kLargestFontPixels (and no
// larger than the canvas sets), so the laid-out text stays far below the
// heights where text layout stops being linear.
class KQCommentWords : public KQCommentRect
{
public:
    static constexpr qsizetype kMaxTextLength = 2000;
    static constexpr double kLargestFontPixels = 2048;

    KQCommentWords();
    ~KQCommentWords() override;

    void setReceivedShapeInfo(const QJsonObject &info) override;

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    qint64 size() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }

    // The interface's text face at size times the scale factor, in pixels,
    // kept within 1 and the largest font size.
    QFont font();
    // The largest font size in pixels (at most kLargestFontPixels): the
    // canvas's height, so no note is taller per line than the board. Set
    // before the note is first laid out.
    void setLargestFontPixels(double pixels);
    void setFont(const QFont &font) { m_font = font; }
    // The note's colour and font.
    QTextCharFormat textAttributes();
    // The text in the note's colour and font, never read as rich text, with no
    // margin: a new document of the calling thread, not kept.
    std::unique_ptr<QTextDocument> textStorage();
    QRectF paintBounds() override;

protected:
    QRectF buildScaleRect() override;
    void writeShapeInfo(QJsonObject &info) const override;
    void keepBoardUnits(double scale) override;

private:
    QString m_text;
    qint64 m_size = 0;
    double m_largestFontPixels = kLargestFontPixels;
    // How wide the text came out when laid out in the box.
    double m_laidOutWidth = 0;
    // The size the live command carried, in board units.
    std::optional<qint64> m_boardSize;
    std::optional<QFont> m_font;
    std::optional<QTextCharFormat> m_textAttributes;
};
