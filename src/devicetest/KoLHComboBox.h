#pragma once

#include <QComboBox>

// A combo box of the device test's look; it draws as the platform's own.
class KoLHComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
};
