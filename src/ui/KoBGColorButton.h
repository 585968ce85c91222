#pragma once

#include "ui/KoBaseButton.h"

// A button painted with one of three background colours: normal,
// highlighted (its owner's mouse tracking asks for it) and selected.
class KoBGColorButton : public KoBaseButton
{
    Q_OBJECT

public:
    using KoBaseButton::KoBaseButton;

    // A button in the brown colours of the classroom's bars, painted normal.
    static KoBGColorButton *mainStyleBtn(QWidget *parent = nullptr);

    QColor normalBGColor() const { return m_normalBGColor; }
    // Stores the colour and paints it at once.
    void setNormalBGColor(const QColor &color);
    QColor highlightBGColor() const { return m_highlightBGColor; }
    void setHighlightBGColor(const QColor &color) { m_highlightBGColor = color; }
    QColor selectBGColor() const { return m_selectBGColor; }
    void setSelectBGColor(const QColor &color) { m_selectBGColor = color; }

    // Stores the flag and paints the selected or the normal colour.
    void setSelectState(bool selected) override;

    // Paint one colour; the selected flag stays as it is.
    void turnToNormal();
    void turnToHighLight();
    void turnToSelected();

private:
    QColor m_normalBGColor;
    QColor m_highlightBGColor;
    QColor m_selectBGColor;
};
