/*
 * Makes and stores each page's list thumbnail in a mutex-guarded Thumbnail object shared by the
 * page and background work: setWithThumbnailImage loads the page image, re-encodes it on a worker
 * thread, stores the result there and hands it to the block on the main thread.
 */
#include "courses/KoCoursewarePageInfo.h"

#include "foundation/ImageLoader.h"
#include "foundation/ImageScale.h"
#include "foundation/Threads.h"

#include <QPointer>

namespace {

// JPEG compression for list thumbnails: small files, the list shows them small.
constexpr double kThumbnailCompression = 0.2;

QImage thumbnailOf(const QImage &image)
{
    const QImage jpeg = ImageScale::representeWithCompressionFactor(image, kThumbnailCompression);
    // A failed re-encode yields a null image, so the full image is kept instead and the page still
    // gets a thumbnail.
    return jpeg.isNull() ? image : jpeg;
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
    // The shared pointer keeps the storage alive for the worker even after the page is destroyed,
    // and the QPointer tells at delivery whether the context still exists.
    std::shared_ptr<Thumbnail> thumbnail = m_thumbnail;
    QPointer<QObject> guard(context);
    ImageLoader::shared().loadImage(QUrl(imageUrl), context, [thumbnail, guard, block](const QImage &image, bool ok) {
        if (!ok || image.isNull())
            return;
        Threads::runGlobal([thumbnail, guard, block, image] {
            const QImage jpeg = thumbnailOf(image);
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
