#pragma once

#include "MainScreenFixture.h"

#include "ui/KoModalWindow.h"

#include <QApplication>

// The main-screen fixture with a look at the modal windows on screen.
class SideWindowsFixture : public MainScreenFixture
{
protected:
    // The visible modal windows' controllers, oldest first.
    static QList<KoBaseViewController *> openModalControllers()
    {
        QList<KoBaseViewController *> controllers;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *modal = qobject_cast<KoModalWindow *>(window);
            if (modal && modal->isVisible() && modal->contentViewController())
                controllers.append(modal->contentViewController());
        }
        return controllers;
    }
};
