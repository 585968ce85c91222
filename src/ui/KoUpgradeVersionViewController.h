#pragma once

#include "ui/KoTipsViewController.h"

// The upgrade notice: a notice dialog without a close button whose buttons
// report their tag and leave the notice open, so the download can be started
// again.
class KoUpgradeVersionViewController : public KoTipsViewController
{
    Q_OBJECT

public:
    using KoTipsViewController::KoTipsViewController;

    void btnClick(KoBaseButton *button) override;

protected:
    void setUpWindow() override;
};
