#pragma once

#include "ui/KoBaseWindowController.h"

// A plain window controller that centres its window once the window is loaded.
class KoCommonWindowController : public KoBaseWindowController
{
    Q_OBJECT

public:
    using KoBaseWindowController::KoBaseWindowController;

    void windowDidLoad();
};
