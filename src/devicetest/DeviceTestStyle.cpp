/*
 * Helpers that give the device-test pages one look: two fixed colours, a rounded answer button,
 * single-line labels coloured through their palette, and a display bar whose range starts at 0.
 */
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

KoLabel *coloredLabel(const QString &text, QWidget *parent, double pixelSize, const QColor &color)
{
    auto *label = KoLabel::singleLine(parent);
    label->setFont(FontCustom::systemFontOfSize(pixelSize));
    // The colour is set on a copy of the label's palette, in its WindowText role, and the copy is
    // then put back on the label.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setText(text);
    return label;
}

KoLabel *hintLabel(const QString &text, QWidget *parent, Qt::Alignment alignment)
{
    KoLabel *label = coloredLabel(text, parent, 16, accentColor());
    label->setAlignment(alignment);
    return label;
}

KoLHSlider *readOnlyBar(double maximum, QWidget *parent)
{
    auto *bar = new KoLHSlider(parent);
    // With a range from 0, callers pass values in the unit of the maximum. For example, 25 on a
    // bar of 100 fills a quarter.
    bar->setRange(0, maximum);
    bar->cell().setIsHideMark(true);
    bar->cell().setEnabled(false);
    return bar;
}

} // namespace DeviceTestStyle
