#pragma once

#include "devicetest/KoBaseTestView.h"

class KoBaseButton;
class KoImageView;
class KoLabel;
class KoLHSlider;

// The computer step's page: processor, memory and disk use, each as a
// percentage text with a bar, under a fixed reassuring title.
class KoComputerView : public KoBaseTestView
{
    Q_OBJECT

public:
    using KoBaseTestView::KoBaseTestView;

    // Each takes a fraction (1.0 is 100 %) and shows it with one decimal.
    void updateCPUStatus(double fraction);
    void updateMemoryStatus(double fraction);
    void updateDiskStatus(double fraction);

    KoImageView *icon() const { return m_icon; }
    KoLabel *labelTitle() const { return m_labelTitle; }
    KoLabel *labelCPU() const { return m_labelCPU; }
    KoLHSlider *sliderCPU() const { return m_sliderCPU; }
    KoLabel *labelMemory() const { return m_labelMemory; }
    KoLHSlider *sliderMemory() const { return m_sliderMemory; }
    KoLabel *labelHD() const { return m_labelHD; }
    KoLHSlider *sliderHD() const { return m_sliderHD; }
    KoBaseButton *buttonCan() const { return m_buttonCan; }
    KoBaseButton *buttonCanNot() const { return m_buttonCanNot; }

protected:
    void setUpSubViews() override;

private:
    KoImageView *m_icon = nullptr;
    KoLabel *m_labelTitle = nullptr;
    KoLabel *m_labelCPU = nullptr;
    KoLHSlider *m_sliderCPU = nullptr;
    KoLabel *m_labelMemory = nullptr;
    KoLHSlider *m_sliderMemory = nullptr;
    KoLabel *m_labelHD = nullptr;
    KoLHSlider *m_sliderHD = nullptr;
    KoBaseButton *m_buttonCan = nullptr;
    KoBaseButton *m_buttonCanNot = nullptr;
};
