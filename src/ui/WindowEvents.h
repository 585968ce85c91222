#pragma once

#include <QObject>

class QWidget;

// The program-wide report that one of our windows, dialogs or popovers is about
// to close, whatever closes it.
class WindowEvents : public QObject
{
    Q_OBJECT

public:
    static WindowEvents &instance();

    void announceWindowWillClose(QWidget *window, bool byUser);

signals:
    // byUser: the student closed it (the title-bar button, Escape, a click
    // outside a popover), as opposed to the program.
    void windowWillClose(QWidget *window, bool byUser);

private:
    WindowEvents() = default;
};
