/*
 * Reads an item package into either a beauty item or a sticker, and guards a beauty item's
 * parameters with a mutex. For a beauty item, fromPackage feeds every entry of "parameters"
 * through FUBeautyParams::set. For a sticker, it checks the anchor and scale and loads the picture
 * relative to the base folder. setParam and params() take the same lock, so a render reads a whole
 * copy of the parameters, never a half-updated one.
 */
#include "kits/faceeffects/FUItem.h"

#include "kits/faceeffects/FUPackage.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

bool readAnchor(const QString &name, FUItem::Anchor &anchor)
{
    static const std::pair<const char *, FUItem::Anchor> kAnchors[] = {
        {"top", FUItem::Anchor::Top},     {"eyes", FUItem::Anchor::Eyes},
        {"nose", FUItem::Anchor::Nose},   {"mouth", FUItem::Anchor::Mouth},
        {"chin", FUItem::Anchor::Chin},   {"centre", FUItem::Anchor::Centre},
    };
    // Only the six exact lower-case names match; any other anchor name fails the sticker.
    for (const auto &[text, value] : kAnchors) {
        if (name == QLatin1String(text)) {
            anchor = value;
            return true;
        }
    }
    return false;
}

// The picture as BGRA bytes with straight alpha (QImage's ARGB32 is laid out
// B, G, R, A in memory on the little-endian machines this runs on).
cv::Mat readPicture(const QString &path)
{
    QImage picture(path);
    if (picture.isNull())
        return {};
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    const cv::Mat view(picture.height(), picture.width(), CV_8UC4, picture.bits(),
                       size_t(picture.bytesPerLine()));
    // The view points into the QImage's buffer, which is freed on return, so the pixels are
    // copied.
    return view.clone();
}

} // namespace

std::shared_ptr<FUItem> FUItem::fromPackage(const QByteArray &package, const QString &baseDir)
{
    const std::optional<QJsonObject> object = FUPackage::parse(package, FUPackage::kItemFormat);
    if (!object)
        return nullptr;
    const QString type = object->value(QLatin1String("type")).toString();
    if (type == QLatin1String("beauty")) {
        std::shared_ptr<FUItem> item(new FUItem(Kind::Beauty));
        const QJsonObject parameters = object->value(QLatin1String("parameters")).toObject();
        for (auto it = parameters.begin(); it != parameters.end(); ++it)
            item->m_params.set(it.key(), it.value().toVariant());
        return item;
    }
    if (type != QLatin1String("sticker"))
        return nullptr;

    std::shared_ptr<FUItem> item(new FUItem(Kind::Sticker));
    // A missing anchor means the centre, and a missing scale means 1.
    const QString anchor = object->value(QLatin1String("anchor")).toString(QStringLiteral("centre"));
    const double scale = object->value(QLatin1String("scale")).toDouble(1.0);
    const QJsonArray offset = object->value(QLatin1String("offset")).toArray();
    // The scale must be finite and within (0, 10]; an unknown anchor rejects the whole package.
    if (!readAnchor(anchor, item->m_anchor) || !std::isfinite(scale) || scale <= 0 || scale > 10)
        return nullptr;
    item->m_scale = scale;
    // Missing offset entries read as 0.
    item->m_offset = {offset.at(0).toDouble(), offset.at(1).toDouble()};
    const QString image = object->value(QLatin1String("image")).toString();
    item->m_image = readPicture(FUPackage::resolve(image, baseDir));
    if (item->m_image.empty())
        return nullptr;
    return item;
}

bool FUItem::setParam(const QString &name, const QVariant &value)
{
    // The kind never changes after construction, so it is checked before locking.
    if (m_kind != Kind::Beauty)
        return false;
    QMutexLocker lock(&m_mutex);
    return m_params.set(name, value);
}

FUBeautyParams FUItem::params() const
{
    QMutexLocker lock(&m_mutex);
    return m_params;
}
