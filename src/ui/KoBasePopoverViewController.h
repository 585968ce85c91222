#pragma once

#include "ui/KoBaseViewController.h"
#include "ui/KoCreatable.h"

#include <QColor>

// The base of the view controllers shown in a KoPopover; the popover takes
// the controller's colour.
class KoBasePopoverViewController : public KoBaseViewController
{
    Q_OBJECT

public:
    using KoBaseViewController::KoBaseViewController;

    // A new controller of the given class with the colour.
    template<class T = KoBasePopoverViewController>
    static T *PopoverViewControllerWith(const QColor &color)
    {
        T *controller = create<T>();
        controller->setBgColor(color);
        return controller;
    }

    QColor bgColor() const { return m_bgColor; }
    void setBgColor(const QColor &color) { m_bgColor = color; }

protected:
    // Paints the popover around the view with bgColor.
    void setUpWindow() override;

private:
    QColor m_bgColor;
};
