#pragma once

#include "ui/KoBaseButton.h"

// A step button of the device test's bar: its normal image, its selected
// image while its step is selected, and its alternate image while pressed.
class KoDeviceTestButton : public KoBaseButton
{
    Q_OBJECT

public:
    explicit KoDeviceTestButton(QWidget *parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);

    QIcon normalImage() const { return m_normalImage; }
    // Stores the image and shows it.
    void setNormalImage(const QIcon &image);
    QIcon selectedImage() const { return m_selectedImage; }
    // Stores the image only.
    void setSelectedImage(const QIcon &image) { m_selectedImage = image; }

private:
    bool m_isSelected = false;
    QIcon m_normalImage;
    QIcon m_selectedImage;
};
