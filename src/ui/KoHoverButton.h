#pragma once

#include "ui/KoBaseButton.h"

// A button that shows its hover image or its normal image when its owner
// says so; it tracks no mouse itself.
class KoHoverButton : public KoBaseButton
{
    Q_OBJECT

public:
    using KoBaseButton::KoBaseButton;

    QIcon normalImage() const { return m_normalImage; }
    // Stores the image and shows it at once.
    void setNormalImage(const QIcon &image);
    QIcon hoverImage() const { return m_hoverImage; }
    void setHoverImage(const QIcon &image) { m_hoverImage = image; }

    void hoverState() { setImage(m_hoverImage); }
    void normalState() { setImage(m_normalImage); }

private:
    QIcon m_normalImage;
    QIcon m_hoverImage;
};
