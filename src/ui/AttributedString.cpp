#include "ui/AttributedString.h"

#include <QLabel>
#include <QPalette>

void AttributedString::applyTo(QLabel *label) const
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setAlignment(alignment);
    QPalette palette = label->palette();
    // Every colour group, so a disabled label keeps the colour too.
    palette.setColor(QPalette::All, QPalette::WindowText, color);
    palette.setColor(QPalette::All, QPalette::Text, color);
    label->setPalette(palette);
}
