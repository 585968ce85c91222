#pragma once

#include "ui/KoBaseWindowController.h"

// A window controller around the Feedback controller, without a minimise
// button. Nothing creates it; the Feedback window is presented modally.
class KoFeedbackWindowController : public KoBaseWindowController
{
    Q_OBJECT

public:
    KoFeedbackWindowController(const QRectF &contentRect, quint64 styleMask, QObject *parent = nullptr);

protected:
    void didCreate() override;
};
