#pragma once

#include "ui/KoBaseButton.h"

// A button with an outline along its (rounded) edge, such as the avatar that
// is outlined while the pointer is over it. A width of 0 draws none.
class KoBorderedButton : public KoBaseButton
{
    Q_OBJECT

public:
    using KoBaseButton::KoBaseButton;

    QColor borderColor() const { return m_borderColor; }
    qreal borderWidth() const { return m_borderWidth; }
    void setBorder(const QColor &color, qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_borderColor;
    qreal m_borderWidth = 0;
};
