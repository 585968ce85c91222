#pragma once

#include "ui/KoBaseWindowController.h"

// A window controller around the About controller, without a minimise
// button. Nothing creates it; the About window is presented modally.
class KoAboutUsWindow : public KoBaseWindowController
{
    Q_OBJECT

public:
    KoAboutUsWindow(const QRectF &contentRect, quint64 styleMask, QObject *parent = nullptr);

protected:
    void didCreate() override;
};
