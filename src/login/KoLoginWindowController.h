#pragma once

#include "ui/KoBaseWindowController.h"

// The login window: a fixed 300 × 450 window around the login screen.
class KoLoginWindowController : public KoBaseWindowController
{
    Q_OBJECT

public:
    KoLoginWindowController(const QRectF &contentRect, quint64 styleMask, QObject *parent = nullptr);

protected:
    void didCreate() override;
};
