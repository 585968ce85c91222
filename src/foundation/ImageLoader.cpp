#include "foundation/ImageLoader.h"

#include "foundation/Threads.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkReply>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
ImageLoader *g_sharedOverride = nullptr;
constexpr int kMemoryCacheCostLimit = 64 * 1024 * 1024;

QImage decode(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}
} // namespace

ImageLoader::ImageLoader(const QString &cacheDirectory, QObject *parent)
    : QObject(parent)
    , m_cacheDirectory(cacheDirectory)
    , m_network(this)
{
    m_memory.setMaxCost(kMemoryCacheCostLimit);
    QDir().mkpath(m_cacheDirectory);
}

ImageLoader &ImageLoader::shared()
{
    if (g_sharedOverride)
        return *g_sharedOverride;
    static ImageLoader loader(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images");
    return loader;
}

void ImageLoader::setSharedForTests(ImageLoader *loader)
{
    g_sharedOverride = loader;
}

bool ImageLoader::isLoadable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

QString ImageLoader::cacheKeyForUrl(const QUrl &url) const
{
    return url.toString(QUrl::FullyEncoded);
}

QString ImageLoader::cachePath(const QString &key) const
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_cacheDirectory + "/" + QString::fromLatin1(digest);
}

void ImageLoader::setShouldCacheImagesInMemory(bool enabled)
{
    QMutexLocker lock(&m_memoryMutex);
    m_memoryEnabled = enabled;
    if (!enabled)
        m_memory.clear();
}

bool ImageLoader::shouldCacheImagesInMemory() const
{
    QMutexLocker lock(&m_memoryMutex);
    return m_memoryEnabled;
}

void ImageLoader::remember(const QString &key, const QImage &image)
{
    QMutexLocker lock(&m_memoryMutex);
    if (m_memoryEnabled && !image.isNull())
        m_memory.insert(key, new QImage(image), int(qMin<qsizetype>(image.sizeInBytes(), kMemoryCacheCostLimit)));
}

bool ImageLoader::cachedInMemory(const QString &key, QImage *image)
{
    QMutexLocker lock(&m_memoryMutex);
    if (const QImage *found = m_memory.object(key)) {
        *image = *found;
        return true;
    }
    return false;
}

void ImageLoader::storeImage(const QImage &image, const QUrl &url)
{
    if (image.isNull())
        return;
    const QString key = cacheKeyForUrl(url);
    remember(key, image);
    QSaveFile file(cachePath(key));
    if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG"))
        file.commit();
}

void ImageLoader::loadImage(const QUrl &url, QObject *context, Completion done)
{
    QPointer<QObject> guard(context);
    if (!isLoadable(url)) {
        Threads::dispatchMainAsync(context, [done] { done(QImage(), false); });
        return;
    }
    const QString key = cacheKeyForUrl(url);
    QImage memoryImage;
    if (cachedInMemory(key, &memoryImage)) {
        Threads::dispatchMainAsync(context, [done, memoryImage] { done(memoryImage, true); });
        return;
    }
    const QString path = cachePath(key);
    if (QFile::exists(path)) {
        Threads::runGlobal([this, key, path, guard, done] {
            QFile file(path);
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            finish(key, bytes, false, guard, done);
        });
        return;
    }
    QNetworkReply *reply = m_network.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, guard, done] {
        reply->deleteLater();
        const bool ok = reply->error() == QNetworkReply::NoError;
        finish(key, ok ? reply->readAll() : QByteArray(), true, guard, done);
    });
}

void ImageLoader::finish(const QString &key, const QByteArray &bytes, bool fromNetwork, QPointer<QObject> context,
                         Completion done)
{
    // Decoding runs on a worker thread; the completion comes back to the main one.
    Threads::runGlobal([this, key, bytes, fromNetwork, context, done] {
        const QImage image = decode(bytes);
        if (!image.isNull()) {
            remember(key, image);
            if (fromNetwork) {
                QSaveFile file(cachePath(key));
                if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
                    file.commit();
            }
        }
        Threads::dispatchMainAsync([context, done, image] {
            if (context)
                done(image, !image.isNull());
        });
    });
}

void ImageLoader::setImage(QLabel *view, const QUrl &url)
{
    QPointer<QLabel> label(view);
    loadImage(url, view, [label](const QImage &image, bool ok) {
        if (label && ok)
            label->setPixmap(QPixmap::fromImage(image));
    });
}
