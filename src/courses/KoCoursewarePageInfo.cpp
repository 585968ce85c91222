#include "courses/KoCoursewarePageInfo.h"

#include "foundation/ImageLoader.h"
#include "foundation/Threads.h"

#include <QBuffer>
#include <QPointer>

namespace {

// JPEG quality for list thumbnails: small files, the list shows them small.
constexpr int kThumbnailJpegQuality = 20;

QImage reencodedAsJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality))
        return image;
    QImage jpeg;
    return jpeg.loadFromData(bytes, "JPEG") ? jpeg : image;
}

} // namespace

QImage KoCoursewarePageInfo::thumbnailImage() const
{
    QMutexLocker lock(&m_thumbnail->mutex);
    return m_thumbnail->image;
}

void KoCoursewarePageInfo::setThumbnailImage(const QImage &image)
{
    QMutexLocker lock(&m_thumbnail->mutex);
    m_thumbnail->image = image;
}

void KoCoursewarePageInfo::setWithThumbnailImage(QObject *context, ThumbnailBlock block) const
{
    const QImage existing = thumbnailImage();
    if (!existing.isNull()) {
        if (block)
            block(existing);
        return;
    }
    std::shared_ptr<Thumbnail> thumbnail = m_thumbnail;
    QPointer<QObject> guard(context);
    ImageLoader::shared().loadImage(QUrl(imageUrl), context, [thumbnail, guard, block](const QImage &image, bool ok) {
        if (!ok || image.isNull())
            return;
        Threads::runGlobal([thumbnail, guard, block, image] {
            const QImage jpeg = reencodedAsJpeg(image, kThumbnailJpegQuality);
            {
                QMutexLocker lock(&thumbnail->mutex);
                thumbnail->image = jpeg;
            }
            Threads::dispatchMainAsync([guard, block, jpeg] {
                if (guard && block)
                    block(jpeg);
            });
        });
    });
}
