#include "devicetest/KoBaseTestView.h"

void KoBaseTestView::removeFromSuperview()
{
    // The page stays owned by the window's view, hidden until shown again.
    hide();
}
