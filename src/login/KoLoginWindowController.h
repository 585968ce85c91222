#pragma once

#include "ui/KoBaseWindowController.h"

// The login window: a fixed 300 × 450 window (taller while expanded) around
// the login screen, without a minimise button. It sets the application menu
// up for the signed-out state.
class KoLoginWindowController : public KoBaseWindowController
{
    Q_OBJECT

public:
    KoLoginWindowController(const QRectF &contentRect, quint64 styleMask, QObject *parent = nullptr);
    ~KoLoginWindowController() override;

    void setMenuAction();

protected:
    void didCreate() override;

private:
    // Closing a window does not end the program here.
    void terminateApp() {}
};
