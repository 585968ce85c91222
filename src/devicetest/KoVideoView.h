#pragma once

#include "devicetest/KoDeviceListPage.h"

// The camera step's page: the camera list and the view that shows the
// camera's picture.
class KoVideoView : public KoDeviceListPage
{
    Q_OBJECT

public:
    using KoDeviceListPage::KoDeviceListPage;

    KoLabel *labelPlay() const { return m_labelPlay; }
    QWidget *viewVideo() const { return m_viewVideo; }

protected:
    QString typeText() const override;
    void setUpSubViews() override;

private:
    KoLabel *m_labelPlay = nullptr;
    QWidget *m_viewVideo = nullptr;
};
