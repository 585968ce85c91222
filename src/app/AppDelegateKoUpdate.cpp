#include "app/AppDelegate.h"

void AppDelegate::checkNewVersionOfApp()
{
    // The upgrade check is not built yet.
}
