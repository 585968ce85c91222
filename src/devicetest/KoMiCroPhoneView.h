#pragma once

#include "devicetest/KoDeviceListPage.h"

// The microphone step's page: the microphone list and a level meter that
// grows upwards from a fixed bottom.
class KoMiCroPhoneView : public KoDeviceListPage
{
    Q_OBJECT

public:
    static constexpr int kMeterMaxHeight = 48;

    using KoDeviceListPage::KoDeviceListPage;

    KoLabel *labelPlay() const { return m_labelPlay; }
    KoImageView *imageBack() const { return m_imageBack; }
    QWidget *imageCurrent() const { return m_imageCurrent; }

    // The level image's height for a total volume of 0-255.
    static int meterHeightForVolume(qint64 totalVolume);
    void setMeterHeight(int height);

protected:
    QString typeText() const override;
    void setUpSubViews() override;

private:
    KoLabel *m_labelPlay = nullptr;
    KoImageView *m_imageBack = nullptr;
    QWidget *m_imageCurrent = nullptr;
};
