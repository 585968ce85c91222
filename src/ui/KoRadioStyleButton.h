#pragma once

#include "ui/KoBaseButton.h"

// An on/off option shown as a round indicator followed by its title; the
// indicator is filled while the button's select state is on. Clicking does not
// change the state: the owner sets it.
class KoRadioStyleButton : public KoBaseButton
{
    Q_OBJECT

public:
    static constexpr int kIndicatorSize = 12;
    static constexpr int kSpacing = 5;

    using KoBaseButton::KoBaseButton;

    void setSelectState(bool selected) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
