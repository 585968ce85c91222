/*
 * Stores three background colours per button and paints one of them through the base class's
 * setBackgroundColor. The selected flag chooses between the selected and normal colours, while
 * hover painting uses the turnTo methods.
 */
#include "ui/KoBGColorButton.h"

#include "ui/ColorCustom.h"

KoBGColorButton *KoBGColorButton::mainStyleBtn(QWidget *parent)
{
    auto *button = noHighlightBtn<KoBGColorButton>(parent);
    button->setNormalBGColor(ColorCustom::lightBrown());
    button->setHighlightBGColor(ColorCustom::hoverBrown());
    button->setSelectBGColor(ColorCustom::drakBrown());
    return button;
}

void KoBGColorButton::setNormalBGColor(const QColor &color)
{
    m_normalBGColor = color;
    setBackgroundColor(color);
}

void KoBGColorButton::setSelectState(bool selected)
{
    KoBaseButton::setSelectState(selected);
    // The base stores the flag first, so selectState() already agrees with the colour painted
    // here.
    setBackgroundColor(selected ? m_selectBGColor : m_normalBGColor);
}

void KoBGColorButton::turnToNormal()
{
    setBackgroundColor(m_normalBGColor);
}

void KoBGColorButton::turnToHighLight()
{
    setBackgroundColor(m_highlightBGColor);
}

void KoBGColorButton::turnToSelected()
{
    setBackgroundColor(m_selectBGColor);
}
