#pragma once

#include "ui/AttributedString.h"

namespace AttributedStringCustom {

// The text in the font and colour, centred.
AttributedString centeredAttributedString(const QString &text, const QFont &font, const QColor &color);

} // namespace AttributedStringCustom
