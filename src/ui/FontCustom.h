#pragma once

#include <QFont>

// The fonts of the interface. Sizes are pixel sizes: a "16" in a view's
// description is 16 pixels on screen.
namespace FontCustom {

// The handwriting face of the blank-board tab titles; where the preferred face
// is not installed, another handwriting-like face is used.
QFont koMediumFontWithSize(double pixelSize);

// The Chinese text faces in four weights (Noto Sans CJK SC where the preferred
// face is missing).
QFont koPingFangSCThinWithSize(double pixelSize);
QFont koPingFangSCLightWithSize(double pixelSize);
QFont koPingFangSCRegularWithSize(double pixelSize);
QFont koPingFangSCSemiboldWithSize(double pixelSize);

// The interface's ordinary text face, regular and bold.
QFont systemFontOfSize(double pixelSize);
QFont boldSystemFontOfSize(double pixelSize);

} // namespace FontCustom
