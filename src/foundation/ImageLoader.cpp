/*
 * Loads images by address through three layers checked in order: an in-memory cache, a disk folder
 * of files named by a hash of the address, and the network. A memory hit is answered on the main
 * thread. Disk reads and all decoding run on the global pool inside the static finish, which
 * touches only the shared Store, so pool work that outlives the loader still has valid data.
 * Decoded images go into memory, and network bytes that decoded are also written to disk
 * unchanged. Two globals let tests replace the shared loader and hold decoding.
 */
#include "foundation/ImageLoader.h"

#include "foundation/Threads.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QCache>
#include <QLabel>
#include <QMutex>
#include <QNetworkReply>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
ImageLoader *g_sharedOverride = nullptr;
std::function<void()> g_beforeDecode;
constexpr int kMemoryCacheCostLimit = 64 * 1024 * 1024;

// Lets Qt guess the format from the bytes. Bytes it cannot read, and empty bytes, give a null
// image, which the callers treat as a failure.
QImage decode(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}
} // namespace

// The caches: the disk folder and the in-memory copies. Shared by the loader
// and its work on the pool, so that work still running when the loader goes
// never reaches a destroyed loader.
class ImageLoader::Store
{
public:
    // Each entry is charged its size in bytes against a 64 MiB budget, and the least recently used
    // entries are dropped when the budget is passed.
    explicit Store(const QString &directory) : m_directory(directory) { m_memory.setMaxCost(kMemoryCacheCostLimit); }

    // The file name is the SHA-256 of the key in hex, 64 characters, so no character of the
    // address itself reaches the file system.
    QString path(const QString &key) const
    {
        const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
        return m_directory + "/" + QString::fromLatin1(digest);
    }
    void remember(const QString &key, const QImage &image)
    {
        QMutexLocker lock(&m_mutex);
        // The cost is capped at the whole budget because QCache refuses, and deletes, an entry
        // whose cost is above its maximum. So an image of 100 MiB is still kept, but it pushes out
        // every other entry.
        if (m_memoryEnabled && !image.isNull())
            m_memory.insert(key, new QImage(image), int(qMin<qsizetype>(image.sizeInBytes(), kMemoryCacheCostLimit)));
    }
    bool cached(const QString &key, QImage *image)
    {
        // Locked because pool threads remember images while the main thread looks them up.
        QMutexLocker lock(&m_mutex);
        if (const QImage *found = m_memory.object(key)) {
            *image = *found;
            return true;
        }
        return false;
    }
    void setMemoryEnabled(bool enabled)
    {
        QMutexLocker lock(&m_mutex);
        m_memoryEnabled = enabled;
        // Switching off empties the cache at once, so no copies stay behind.
        if (!enabled)
            m_memory.clear();
    }
    bool memoryEnabled() const
    {
        QMutexLocker lock(&m_mutex);
        return m_memoryEnabled;
    }

private:
    const QString m_directory;
    mutable QMutex m_mutex;
    QCache<QString, QImage> m_memory;
    bool m_memoryEnabled = true;
};

ImageLoader::ImageLoader(const QString &cacheDirectory, QObject *parent)
    : QObject(parent)
    , m_store(std::make_shared<Store>(cacheDirectory))
    , m_network(this)
{
    // Made up front so that the later QSaveFile writes find their folder.
    QDir().mkpath(cacheDirectory);
}

ImageLoader &ImageLoader::shared()
{
    // A test loader, when one is set, wins over the process-wide one, which is only built on its
    // first use.
    if (g_sharedOverride)
        return *g_sharedOverride;
    static ImageLoader loader(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images");
    return loader;
}

void ImageLoader::setSharedForTests(ImageLoader *loader)
{
    g_sharedOverride = loader;
}

void ImageLoader::setBeforeDecodeForTests(std::function<void()> hook)
{
    g_beforeDecode = std::move(hook);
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

void ImageLoader::setShouldCacheImagesInMemory(bool enabled)
{
    m_store->setMemoryEnabled(enabled);
}

bool ImageLoader::shouldCacheImagesInMemory() const
{
    return m_store->memoryEnabled();
}

void ImageLoader::storeImage(const QImage &image, const QUrl &url)
{
    // A null image is not stored at all. Unlike finish, this path writes the image re-encoded as
    // PNG, and it writes on the calling thread.
    if (image.isNull())
        return;
    const QString key = cacheKeyForUrl(url);
    m_store->remember(key, image);
    QSaveFile file(m_store->path(key));
    // QSaveFile writes to a temporary file and only replaces the cached file on commit, so a
    // failed save leaves the old file, or no file.
    if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG"))
        file.commit();
}

void ImageLoader::loadImage(const QUrl &url, QObject *context, Completion done)
{
    QPointer<QObject> guard(context);
    // Even a refusal is answered on a later turn of the main loop, never inside this call.
    if (!isLoadable(url)) {
        Threads::dispatchMainAsync(context, [done] { done(QImage(), false); });
        return;
    }
    const QString key = cacheKeyForUrl(url);
    QImage memoryImage;
    // A memory hit answers true with the cached image and touches neither disk nor network.
    if (m_store->cached(key, &memoryImage)) {
        Threads::dispatchMainAsync(context, [done, memoryImage] { done(memoryImage, true); });
        return;
    }
    const QString path = m_store->path(key);
    // The disk file is read on the pool, not here. If it cannot be opened, the empty bytes decode
    // to nothing and the load fails without asking the network.
    if (QFile::exists(path)) {
        Threads::runGlobal([store = m_store, key, path, guard, done] {
            QFile file(path);
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            finish(store, key, bytes, false, guard, done);
        });
        return;
    }
    QNetworkReply *reply = m_network.get(QNetworkRequest(url));
    // The handler is tied to the loader. The reply is only scheduled for deletion, so it stays
    // readable while the handler runs. A network error hands empty bytes to finish, which then
    // answers failure.
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, guard, done] {
        reply->deleteLater();
        const bool ok = reply->error() == QNetworkReply::NoError;
        finish(m_store, key, ok ? reply->readAll() : QByteArray(), true, guard, done);
    });
}

// Static, and given the Store by shared pointer, so it never reaches the loader itself.
void ImageLoader::finish(const std::shared_ptr<Store> &store, const QString &key, const QByteArray &bytes,
                         bool fromNetwork, QPointer<QObject> context, Completion done)
{
    // Decoding runs on a worker thread; the completion comes back to the main one.
    Threads::runGlobal([store, key, bytes, fromNetwork, context, done] {
        if (g_beforeDecode)
            g_beforeDecode();
        const QImage image = decode(bytes);
        if (!image.isNull()) {
            store->remember(key, image);
            // Only network bytes that decoded are written, stored exactly as received, since disk
            // bytes are already on disk. The file is committed only when every byte was written.
            if (fromNetwork) {
                QSaveFile file(store->path(key));
                if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
                    file.commit();
            }
        }
        // The context is checked on the main thread just before the completion runs, so a window
        // closed during decoding gets no answer.
        Threads::dispatchMainAsync([context, done, image] {
            if (context)
                done(image, !image.isNull());
        });
    });
}

void ImageLoader::setImage(QLabel *view, const QUrl &url)
{
    // The label may be destroyed before the load ends. The guard then skips it, and a failed load
    // leaves its picture unchanged.
    QPointer<QLabel> label(view);
    loadImage(url, view, [label](const QImage &image, bool ok) {
        if (label && ok)
            label->setPixmap(QPixmap::fromImage(image));
    });
}
