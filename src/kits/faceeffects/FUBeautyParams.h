#pragma once

#include <QString>
#include <QVariant>

// The parameters of a beauty item, by their item-parameter names. A fresh
// item changes nothing until its parameters say otherwise.
struct FUBeautyParams
{
    QString filterName = QStringLiteral("origin"); // "filter_name"
    double filterLevel = 1.0;                        // "filter_level", 0..1
    int blurLevel = 0;                               // "blur_level", 0..6
    bool skinDetect = true;                          // "skin_detect"
    double colorLevel = 0.0;                         // "color_level" (whitening), 0..1
    double redLevel = 0.0;                           // "red_level" (ruddiness), 0..1
    int faceShape = 3;                               // "face_shape", 0..3
    double faceShapeLevel = 0.0;                     // "face_shape_level", 0..1
    double eyeEnlarging = 0.0;                       // "eye_enlarging", 0..1
    double cheekThinning = 0.0;                      // "cheek_thinning", 0..1

    // Sets one parameter; false for a name this item does not know or a value
    // of the wrong kind. Numbers are clamped to their range.
    bool set(const QString &name, const QVariant &value);

    // Whether the face warps have anything to do.
    bool warpsFaces() const { return eyeEnlarging > 0 || cheekThinning > 0; }
};
