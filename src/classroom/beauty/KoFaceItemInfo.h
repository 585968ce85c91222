#pragma once

#include <QString>

// One item of the face-effect panel and whether it is chosen. Shared between
// the panel's groups and the shown tab, so a choice survives tab switches.
struct KoFaceItemInfo
{
    QString itemName;
    bool isSelected = false;
};
