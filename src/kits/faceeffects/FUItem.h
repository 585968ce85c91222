#pragma once

#include "kits/faceeffects/FUBeautyParams.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <opencv2/core.hpp>

#include <memory>

// One item of the kit, read from an item package: a beauty item (skin
// smoothing, colour grading and face warps, driven by its parameters) or a
// sticker (a picture drawn at a point of every tracked face).
//
// Beauty item: {"type": "beauty", "parameters": {name: value, ...}}.
// Sticker: {"type": "sticker", "image": "stickers/x.png", "anchor": "top",
// "scale": 1.2, "offset": [0, -0.3]}: the picture, as wide as scale × the face
// box, is centred on the anchor ("top", "eyes", "nose", "mouth", "chin" or
// "centre" of the face box) moved by offset × the face box's width and height.
class FUItem
{
public:
    enum class Kind { Beauty, Sticker };
    enum class Anchor { Top, Eyes, Nose, Mouth, Chin, Centre };

    // The item of the package, or null when the package is malformed or its
    // sticker picture cannot be read. A relative picture path is read from
    // baseDir.
    static std::shared_ptr<FUItem> fromPackage(const QByteArray &package, const QString &baseDir);

    Kind kind() const { return m_kind; }

    // Beauty parameters: safe to set from any thread while a render reads
    // them. False for a sticker or an unknown parameter.
    bool setParam(const QString &name, const QVariant &value);
    FUBeautyParams params() const;

    // Sticker: a BGRA picture with straight alpha, and where it goes.
    const cv::Mat &image() const { return m_image; }
    Anchor anchor() const { return m_anchor; }
    double scale() const { return m_scale; }
    cv::Point2d offset() const { return m_offset; }

private:
    explicit FUItem(Kind kind) : m_kind(kind) {}

    const Kind m_kind;
    mutable QMutex m_mutex;
    FUBeautyParams m_params;
    cv::Mat m_image;
    Anchor m_anchor = Anchor::Centre;
    double m_scale = 1.0;
    cv::Point2d m_offset;
};
