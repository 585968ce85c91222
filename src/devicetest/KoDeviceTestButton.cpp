/*
 * Keeps a step button's normal and selected images and swaps the shown image when its selection
 * changes; the pressed image is left to the base button.
 */
#include "devicetest/KoDeviceTestButton.h"

KoDeviceTestButton::KoDeviceTestButton(QWidget *parent)
    : KoBaseButton(parent)
{
    setImageScaling(KoImageView::Scaling::AxesIndependently);
    setShowsAlternateImageWhenPressed(true);
}

void KoDeviceTestButton::setIsSelected(bool selected)
{
    m_isSelected = selected;
    setImage(selected ? m_selectedImage : m_normalImage);
}

void KoDeviceTestButton::setNormalImage(const QIcon &image)
{
    m_normalImage = image;
    setImage(image);
}
