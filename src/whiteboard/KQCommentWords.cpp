/*
 * Reads a received note's JSON into bounded text and a clamped size, then derives its font and
 * colour format lazily and caches them. The text is laid out in a fresh document each time it is
 * needed. Building the box grows it down to the laid-out height and records the laid-out width, so
 * the paint bounds cover text that runs past the right side. Writing the note back uses the
 * board-unit size once keepBoardUnits has kept one.
 */
#include "whiteboard/KQCommentWords.h"

#include "foundation/JsonValue.h"
#include "foundation/TextCut.h"
#include "ui/FontCustom.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// The note's text as kept: at most the length, never ending in half a
// surrogate pair.
QString boundedText(QString text)
{
    if (text.size() <= KQCommentWords::kMaxTextLength)
        return text;
    qWarning("board: a received note has %lld characters; the text is cut to %lld",
             static_cast<long long>(text.size()), static_cast<long long>(KQCommentWords::kMaxTextLength));
    text.truncate(TextCut::pairSafeEnd(text, KQCommentWords::kMaxTextLength));
    return text;
}

} // namespace

KQCommentWords::KQCommentWords() : KQCommentRect(Kind::Words) {}

KQCommentWords::~KQCommentWords() = default;

void KQCommentWords::setReceivedShapeInfo(const QJsonObject &info)
{
    KQCommentRect::setReceivedShapeInfo(info);
    m_text = boundedText(JsonValue::toText(info.value(QLatin1String("text"))));
    // Out-of-range sizes are pulled into range; for example, a received -5 becomes 0.
    m_size = std::clamp<qint64>(JsonValue::toInt(info.value(QLatin1String("size"))), 0, kLargestSize);
}

QFont KQCommentWords::font()
{
    if (!m_font) {
        // For example, size 20 at a scale factor of 0.5 gives 10 pixels; a non-finite product
        // falls back to 1 pixel.
        const double pixels = double(m_size) * bbScaleFactor();
        m_font = FontCustom::systemFontOfSize(std::isfinite(pixels) ? std::clamp(pixels, 1.0, m_largestFontPixels) : 1.0);
    }
    return *m_font;
}

void KQCommentWords::setLargestFontPixels(double pixels)
{
    if (std::isfinite(pixels))
        m_largestFontPixels = std::clamp(pixels, 1.0, kLargestFontPixels);
}

QTextCharFormat KQCommentWords::textAttributes()
{
    if (!m_textAttributes) {
        QTextCharFormat format;
        format.setForeground(rgb_color());
        // Calling font() here also fills the font cache, so both caches agree on the scale used
        // first.
        format.setFont(font());
        m_textAttributes = format;
    }
    return *m_textAttributes;
}

std::unique_ptr<QTextDocument> KQCommentWords::textStorage()
{
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setDefaultFont(font());
    // Plain text, so markup characters in a received note show as they are.
    document->setPlainText(m_text);
    QTextCursor cursor(document.get());
    cursor.select(QTextCursor::Document);
    // Applying the format to a whole-document selection gives every character the colour as well
    // as the font.
    cursor.setCharFormat(textAttributes());
    return document;
}

QRectF KQCommentWords::buildScaleRect()
{
    QRectF box = rectOfPoints().normalized();
    const std::unique_ptr<QTextDocument> text = textStorage();
    // Fixing the width to the box makes lines wrap inside it; the document's height then follows
    // the wrapped text.
    text->setTextWidth(box.width());
    const QSizeF laidOut = text->size();
    box.setHeight(std::max(box.height(), laidOut.height()));
    // idealWidth covers a word too long to wrap, which runs past the box's width.
    m_laidOutWidth = std::max(laidOut.width(), text->idealWidth());
    return box;
}

// A glyph wider than the box runs past its right side, and glyphs may reach a
// little beyond their line on any side.
QRectF KQCommentWords::paintBounds()
{
    const QRectF box = scaleRect().normalized();
    const QRectF text(box.topLeft(), QSizeF(std::max(box.width(), m_laidOutWidth), box.height()));
    // For example, a 16-pixel font gives a margin of 3.
    const double margin = 1 + font().pixelSize() / 8.0;
    return text.adjusted(-margin, -margin, margin, margin);
}

void KQCommentWords::writeShapeInfo(QJsonObject &info) const
{
    KQCommentRect::writeShapeInfo(info);
    info.insert(QLatin1String("text"), m_text);
    // After keepBoardUnits has run, the written size is in board units rather than the view-scaled
    // value.
    info.insert(QLatin1String("size"), m_boardSize.value_or(m_size));
}

void KQCommentWords::keepBoardUnits(double scale)
{
    KQCommentRect::keepBoardUnits(scale);
    m_boardSize = boardUnits(double(m_size), scale);
}
