#pragma once

#include <QColor>

// The palette of the interface and the colour constructors every view uses.
// Components are on the 0-255 scale; alpha is on the 0-1 scale.
namespace ColorCustom {

QColor rgbColor(double red, double green, double blue);
// The alpha is taken as given (0-1), not divided by 255.
QColor rgbaColor(double red, double green, double blue, double alpha);

QColor classicBlueColor();
QColor classicGrayColor();
QColor mainBGColor();
QColor darkBlueColor();
QColor lightBlueColor();
QColor lightBrown();
QColor hoverBrown();
QColor drakBrown();

} // namespace ColorCustom
