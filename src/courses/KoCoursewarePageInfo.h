#pragma once

#include "foundation/ModelMapper.h"

#include <QImage>
#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>

class KQBaseShape;
class KoCoursewarePageInfo;
using KoCoursewarePageInfoPtr = std::shared_ptr<KoCoursewarePageInfo>;

// One page of a courseware: its image, size, the shapes drawn on it and a small
// image for the courseware list. A page is shared, never copied (see
// KoCoursewareInfo). Its thumbnail lives apart so that a worker thread may set
// it while the main thread reads it, and after the page is gone.
class KoCoursewarePageInfo
{
public:
    KoCoursewarePageInfo() = default;
    KoCoursewarePageInfo(const KoCoursewarePageInfo &) = delete;
    KoCoursewarePageInfo &operator=(const KoCoursewarePageInfo &) = delete;

    using ThumbnailBlock = std::function<void(const QImage &thumbnail)>;

    bool isSelected = false;
    QString coursewareImageUuid;
    QString coursewareUuid;
    QString imageUrl;
    QString pageNum; // a JSON number arrives as its decimal text
    double width = 0;
    double height = 0;
    QString shapsInfoJson;
    // The annotation shapes drawn on this page, shared with the board showing it.
    QList<std::shared_ptr<KQBaseShape>> shapeModels;

    KO_MODEL_FIELDS(isSelected, coursewareImageUuid, coursewareUuid, imageUrl, pageNum, width, height, shapsInfoJson)

    QImage thumbnailImage() const;
    void setThumbnailImage(const QImage &image);

    // Hands the page's small image to the block: at once when there is one,
    // else after loading imageUrl and re-encoding it as a strongly compressed
    // JPEG off the main thread; then the block runs on the main thread, unless
    // the context is gone. A failed load never calls the block.
    void setWithThumbnailImage(QObject *context, ThumbnailBlock block) const;

private:
    struct Thumbnail {
        mutable QMutex mutex;
        QImage image;
    };
    std::shared_ptr<Thumbnail> m_thumbnail = std::make_shared<Thumbnail>();
};
