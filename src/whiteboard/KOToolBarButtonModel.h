#pragma once

#include <QString>

// One choice row of the drawing toolbar's popovers: its image name, the value
// it stands for (a width "3", a font size "21.0", a draw mode "02" ...) and
// whether it is the chosen one.
struct KOToolBarButtonModel {
    QString image;
    QString additionalParam;
    bool isSelected = false;
};
