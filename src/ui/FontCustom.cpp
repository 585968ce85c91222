/*
 * Builds fonts from a family list, a weight and a pixel size; font matching goes along the family
 * list when the first face is missing.
 */
#include "ui/FontCustom.h"

#include <QFontDatabase>
#include <QStringList>

#include <cmath>

namespace FontCustom {

namespace {

int roundedPixels(double pixelSize)
{
    // Pixel sizes must be whole and positive: 13.5 rounds to 14, and 0.3 rounds to 0 and so gives
    // 1.
    return std::max(1, int(std::lround(pixelSize)));
}

QFont fontWithFamilies(const QStringList &families, QFont::Weight weight, double pixelSize)
{
    QFont font;
    font.setFamilies(families);
    font.setWeight(weight);
    font.setPixelSize(roundedPixels(pixelSize));
    return font;
}

QFont chineseFont(QFont::Weight weight, double pixelSize)
{
    return fontWithFamilies({QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC")}, weight,
                            pixelSize);
}

} // namespace

QFont koMediumFontWithSize(double pixelSize)
{
    QFont font = fontWithFamilies({QStringLiteral("Marker Felt"), QStringLiteral("Comic Neue")}, QFont::Light,
                                  pixelSize);
    // The cursive hint lets font matching pick a handwriting-like face when neither listed family
    // is installed.
    font.setStyleHint(QFont::Cursive);
    return font;
}

QFont koPingFangSCThinWithSize(double pixelSize) { return chineseFont(QFont::Thin, pixelSize); }
QFont koPingFangSCLightWithSize(double pixelSize) { return chineseFont(QFont::Light, pixelSize); }
QFont koPingFangSCRegularWithSize(double pixelSize) { return chineseFont(QFont::Normal, pixelSize); }
QFont koPingFangSCSemiboldWithSize(double pixelSize) { return chineseFont(QFont::DemiBold, pixelSize); }

QFont systemFontOfSize(double pixelSize)
{
    // Starts from the platform's general font so family and weight follow the system; only the
    // size is replaced.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(roundedPixels(pixelSize));
    return font;
}

QFont boldSystemFontOfSize(double pixelSize)
{
    QFont font = systemFontOfSize(pixelSize);
    // Bold is set over the system font, so family and size stay the same.
    font.setBold(true);
    return font;
}

} // namespace FontCustom
