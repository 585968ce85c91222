#pragma once

#include "ui/KoBaseWindowController.h"

class KQLivingClassRoom;

// Placeholder classroom window until the live classroom is built: the
// classroom controller's view, full screen on the primary screen.
class KoClassRoomWindowController : public KoBaseWindowController
{
    Q_OBJECT

public:
    using KoBaseWindowController::KoBaseWindowController;

    static KoClassRoomWindowController *classRoomWindowWith(KQLivingClassRoom *viewController);

protected:
    // A close that does not come from leaving the lesson (the window manager's
    // close) leaves the lesson the normal way instead.
    bool windowShouldClose() override;
};
