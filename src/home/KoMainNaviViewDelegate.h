#pragma once

class KoBaseButton;
class KoMainNaviView;

// Receives the clicks of the main window's top bar.
class KoMainNaviViewDelegate
{
public:
    virtual ~KoMainNaviViewDelegate() = default;

    // The button's tag says which one: 0 refresh, 1 menu, 2 help, 3 topic.
    virtual void mainNaviView(KoMainNaviView *naviView, KoBaseButton *button)
    {
        (void)naviView;
        (void)button;
    }
};
