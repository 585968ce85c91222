#include "devicetest/DeviceTestStyle.h"

#include "devicetest/KoLHSlider.h"
#include "ui/AttributedStringCustom.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"

namespace DeviceTestStyle {

QColor accentColor()
{
    return ColorCustom::rgbColor(233, 79, 99);
}

QColor highlightColor()
{
    return ColorCustom::rgbColor(207, 88, 130);
}

KoBaseButton *answerButton(const QString &title, QWidget *parent)
{
    auto *button = new KoBaseButton(parent);
    button->setAttributedTitle(
        AttributedStringCustom::centeredAttributedString(title, FontCustom::systemFontOfSize(16), Qt::white));
    button->setBackgroundColor(accentColor());
    button->setCornerRadius(5);
    return button;
}

KoLabel *hintLabel(const QString &text, QWidget *parent, Qt::Alignment alignment)
{
    auto *label = KoLabel::singleLine(parent);
    label->setFont(FontCustom::systemFontOfSize(16));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, accentColor());
    label->setPalette(palette);
    label->setAlignment(alignment);
    label->setText(text);
    return label;
}

KoLHSlider *readOnlyBar(double maximum, QWidget *parent)
{
    auto *bar = new KoLHSlider(parent);
    bar->setRange(0, maximum);
    bar->cell().setIsHideMark(true);
    bar->cell().setEnabled(false);
    return bar;
}

} // namespace DeviceTestStyle
