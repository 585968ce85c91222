/*
 * Keeps one process-wide object that re-emits close announcements as windowWillClose for every
 * connected listener.
 */
#include "ui/WindowEvents.h"

#include <QCoreApplication>

WindowEvents &WindowEvents::instance()
{
    static WindowEvents *events = [] {
        auto *made = new WindowEvents;
        // The object takes the application's thread even when it is first asked for on another
        // thread.
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *events;
}

void WindowEvents::announceWindowWillClose(QWidget *window, bool byUser)
{
    emit windowWillClose(window, byUser);
}
