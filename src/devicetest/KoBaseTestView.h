#pragma once

#include "ui/KoFlippedView.h"

// The base of the device test's step pages: a white flipped view.
class KoBaseTestView : public KoFlippedView
{
    Q_OBJECT

public:
    using KoFlippedView::KoFlippedView;

    // Takes the page off the screen when the student leaves its step. Pages
    // that must reset then do so here, not when hidden: closing the window
    // hides them too.
    virtual void removeFromSuperview();
};
