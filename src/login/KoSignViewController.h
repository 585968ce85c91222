#pragma once

#include "ui/KoBaseViewController.h"

// An empty screen controller kept for a sign-up screen; it adds nothing to
// its base.
class KoSignViewController : public KoBaseViewController
{
    Q_OBJECT

public:
    using KoBaseViewController::KoBaseViewController;

protected:
    void viewDidLoad() override;
};
