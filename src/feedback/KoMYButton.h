#pragma once

#include "ui/KoBaseButton.h"

// The Feedback window's submit button: a plain interface button whose
// pressed look is its alternate image.
class KoMYButton : public KoBaseButton
{
    Q_OBJECT

public:
    explicit KoMYButton(QWidget *parent = nullptr);
};
