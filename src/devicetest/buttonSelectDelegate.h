#pragma once

class KoDeviceTestButton;

// Told when the student (or the program) selects a step of the device test.
class buttonSelectDelegate
{
public:
    virtual ~buttonSelectDelegate() = default;
    virtual void deviceHeaderViewselectedTestButton(KoDeviceTestButton *button, int index) = 0;
};
