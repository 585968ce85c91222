#pragma once

#include "ui/KoBaseViewController.h"

// Placeholder classroom controller until the live classroom is built: it shows
// a notice and leaves the lesson through the application delegate.
class KQLivingClassRoom : public KoBaseViewController
{
    Q_OBJECT

public:
    using KoBaseViewController::KoBaseViewController;

    // The close sequence: leaves the lesson and has the delegate close the
    // classroom window.
    virtual void closeClassRoom();

protected:
    void loadView() override;
};
