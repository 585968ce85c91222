#pragma once

#include "ui/KoBaseWindowController.h"

// The main window between signing in and a lesson; its content is the main
// screen. It can be made larger than its first size, not smaller.
class KoMainWindowController : public KoBaseWindowController
{
    Q_OBJECT

public:
    explicit KoMainWindowController(const QRectF &contentRect, QObject *parent = nullptr);

    void setWindowContentSize(const QSizeF &size) override;

protected:
    void didCreate() override;
};
