/*
 * Builds colours from 0-255 components via QColor::fromRgbF, clamping every component, and defines
 * the named palette colours on top of that.
 */
#include "ui/ColorCustom.h"

#include <algorithm>

namespace ColorCustom {

namespace {

// Example: red 300 gives 300 / 255 ≈ 1.18, clamped to 1; -5 gives 0.
float unit(double value)
{
    return float(std::clamp(value, 0.0, 1.0));
}

} // namespace

// Out-of-range components are clamped, as an opaque colour is what an alpha
// above 1 means.
QColor rgbaColor(double red, double green, double blue, double alpha)
{
    return QColor::fromRgbF(unit(red / 255.0), unit(green / 255.0), unit(blue / 255.0), unit(alpha));
}

QColor rgbColor(double red, double green, double blue)
{
    return rgbaColor(red, green, blue, 1.0);
}

QColor classicBlueColor() { return rgbColor(10, 94, 250); }
QColor classicGrayColor() { return rgbColor(246, 246, 246); }
// The main background is defined as classicGrayColor, so changing that colour changes both.
QColor mainBGColor() { return classicGrayColor(); }
QColor darkBlueColor() { return rgbColor(67, 80, 108); }
QColor lightBlueColor() { return rgbColor(94, 133, 200); }
QColor lightBrown() { return rgbColor(73, 66, 67); }
QColor hoverBrown() { return rgbColor(109, 104, 105); }
QColor drakBrown() { return rgbColor(58, 53, 54); }

} // namespace ColorCustom
