#pragma once

#include "ui/KoBaseWindowController.h"

// A window controller that shows a device test of its own. The program opens
// the device test as a modal window instead; this one stays for callers that
// want a free-standing window. Closing it ends its test.
class KoDeviceWindow : public KoBaseWindowController
{
    Q_OBJECT

public:
    using KoBaseWindowController::KoBaseWindowController;

protected:
    void didCreate() override;
};
