/*
 * Applies one named parameter to a beauty item's settings. "filter_name" takes only a string
 * value. Every other known name takes a finite number, clamped to 0..1 or, after truncation
 * towards zero, to a whole range. An unknown name or a refused value leaves every field as it was
 * and returns false.
 */
#include "kits/faceeffects/FUBeautyParams.h"

#include <algorithm>
#include <cmath>

namespace {

bool readNumber(const QVariant &value, double &out)
{
    // Strings are refused even when they hold a number, so "0.5" as text fails while a bool passes
    // as 0 or 1.
    if (value.typeId() == QMetaType::QString || !value.canConvert<double>())
        return false;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // NaN and infinities are refused here, so the clamps below only ever see finite numbers.
    if (!ok || !std::isfinite(number))
        return false;
    out = number;
    return true;
}

} // namespace

bool FUBeautyParams::set(const QString &name, const QVariant &value)
{
    if (name == QLatin1String("filter_name")) {
        if (value.typeId() != QMetaType::QString)
            return false;
        filterName = value.toString();
        return true;
    }
    double number = 0;
    if (!readNumber(value, number))
        return false;
    const auto level = [&](double &field) { field = std::clamp(number, 0.0, 1.0); };
    // Example: 2.9 for "blur_level" truncates to 2, -1 becomes 0 and 7 becomes 6.
    const auto whole = [&](int &field, int high) {
        field = static_cast<int>(std::clamp(std::trunc(number), 0.0, double(high)));
    };
    if (name == QLatin1String("filter_level"))
        level(filterLevel);
    else if (name == QLatin1String("blur_level"))
        whole(blurLevel, 6);
    else if (name == QLatin1String("skin_detect"))
        skinDetect = number != 0;
    else if (name == QLatin1String("color_level"))
        level(colorLevel);
    else if (name == QLatin1String("red_level"))
        level(redLevel);
    else if (name == QLatin1String("face_shape"))
        whole(faceShape, 3);
    else if (name == QLatin1String("face_shape_level"))
        level(faceShapeLevel);
    else if (name == QLatin1String("eye_enlarging"))
        level(eyeEnlarging);
    else if (name == QLatin1String("cheek_thinning"))
        level(cheekThinning);
    else
        return false;
    return true;
}
