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
    // The window closes only once the lesson has been left. Any other close
    // (the window manager's, in or out of full screen) is refused and leaves
    // the lesson the normal way, queued out of the close event; the window
    // then closes in answer to that.
    bool windowShouldClose() override;
};
