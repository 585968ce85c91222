/*
 * Builds an AttributedString whose applyTo shows the text with Qt::AlignCenter.
 */
#include "ui/AttributedStringCustom.h"

namespace AttributedStringCustom {

AttributedString centeredAttributedString(const QString &text, const QFont &font, const QColor &color)
{
    return AttributedString{text, font, color, Qt::AlignCenter};
}

} // namespace AttributedStringCustom
