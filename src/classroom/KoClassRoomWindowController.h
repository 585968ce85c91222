#pragma once

#include "ui/KoBaseWindowController.h"

class KQLivingClassRoom;

// The classroom window: frameless and full screen on the primary screen, not
// movable, with the classroom controller's view as its content. Escape is
// swallowed for every widget of this window (and only of this window).
class KoClassRoomWindowController : public KoBaseWindowController
{
    Q_OBJECT

public:
    using KoBaseWindowController::KoBaseWindowController;
    ~KoClassRoomWindowController() override;

    static KoClassRoomWindowController *classRoomWindowWith(KQLivingClassRoom *viewController);

protected:
    // The window closes only once the lesson has been left. Any other close
    // (the window manager's, in or out of full screen) is refused and leaves
    // the lesson the normal way, queued out of the close event; the window
    // then closes in answer to that.
    bool windowShouldClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
