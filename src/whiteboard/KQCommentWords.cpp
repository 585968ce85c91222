#include "whiteboard/KQCommentWords.h"

#include "foundation/JsonValue.h"
#include "ui/FontCustom.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Font sizes are kept to what a board can show: no board is more than 16384
// units high.
constexpr double kLargestFontPixels = 16384;

} // namespace

KQCommentWords::KQCommentWords() : KQCommentRect(Kind::Words) {}

KQCommentWords::~KQCommentWords() = default;

void KQCommentWords::setReceivedShapeInfo(const QJsonObject &info)
{
    KQCommentRect::setReceivedShapeInfo(info);
    m_text = JsonValue::toText(info.value(QLatin1String("text")));
    m_size = JsonValue::toInt(info.value(QLatin1String("size")));
}

QFont KQCommentWords::font()
{
    if (!m_font) {
        const double pixels = double(m_size) * bbScaleFactor();
        m_font = FontCustom::systemFontOfSize(std::isfinite(pixels) ? std::clamp(pixels, 1.0, kLargestFontPixels) : 1.0);
    }
    return *m_font;
}

QTextCharFormat KQCommentWords::textAttributes()
{
    if (!m_textAttributes) {
        QTextCharFormat format;
        format.setForeground(rgb_color());
        format.setFont(font());
        m_textAttributes = format;
    }
    return *m_textAttributes;
}

QTextDocument *KQCommentWords::textStorage()
{
    if (!m_textStorage) {
        m_textStorage = std::make_unique<QTextDocument>();
        m_textStorage->setDocumentMargin(0);
        m_textStorage->setDefaultFont(font());
        m_textStorage->setPlainText(m_text);
        QTextCursor cursor(m_textStorage.get());
        cursor.select(QTextCursor::Document);
        cursor.setCharFormat(textAttributes());
    }
    return m_textStorage.get();
}

void KQCommentWords::setTextStorage(std::unique_ptr<QTextDocument> storage)
{
    m_textStorage = std::move(storage);
}

QRectF KQCommentWords::buildScaleRect()
{
    QRectF box = rectOfPoints().normalized();
    QTextDocument *storage = textStorage();
    storage->setTextWidth(box.width());
    box.setHeight(std::max(box.height(), storage->size().height()));
    return box;
}

void KQCommentWords::writeShapeInfo(QJsonObject &info) const
{
    KQCommentRect::writeShapeInfo(info);
    info.insert(QLatin1String("text"), m_text);
    info.insert(QLatin1String("size"), m_boardSize.value_or(m_size));
}

void KQCommentWords::keepBoardUnits(double scale)
{
    KQCommentRect::keepBoardUnits(scale);
    m_boardSize = boardUnits(double(m_size), scale);
}
