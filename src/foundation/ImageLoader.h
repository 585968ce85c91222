#pragma once

#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;

// Loads images by address with a disk cache. Only http and https addresses are
// loaded: an address from the service must never make the program read local
// files. Addresses that failed before are tried again on the next load. An
// in-memory cache can be switched off (the program switches it off at start).
// Called on the main thread; completions run there too and are dropped when
// their context is gone. Reading and decoding run on the global pool and may
// outlive the loader: they touch only the store they share with it.
class ImageLoader : public QObject
{
public:
    using Completion = std::function<void(const QImage &image, bool ok)>;

    explicit ImageLoader(const QString &cacheDirectory, QObject *parent = nullptr);

    // The process-wide loader, caching under the user's cache folder.
    static ImageLoader &shared();
    static void setSharedForTests(ImageLoader *loader);

    void loadImage(const QUrl &url, QObject *context, Completion done);
    // Sets the label's picture from the address once it has loaded; the label
    // keeps its current picture when the load fails.
    void setImage(QLabel *view, const QUrl &url);

    QString cacheKeyForUrl(const QUrl &url) const;
    void storeImage(const QImage &image, const QUrl &url);
    // Drops the in-memory copies and, when false, keeps none from then on.
    void setShouldCacheImagesInMemory(bool enabled);
    bool shouldCacheImagesInMemory() const;

    static bool isLoadable(const QUrl &url);

    // Runs on the pool thread at the start of every decoding, before it
    // touches the store: lets a test hold the work there.
    static void setBeforeDecodeForTests(std::function<void()> hook);

private:
    class Store;

    static void finish(const std::shared_ptr<Store> &store, const QString &key, const QByteArray &bytes,
                       bool fromNetwork, QPointer<QObject> context, Completion done);

    std::shared_ptr<Store> m_store;
    QNetworkAccessManager m_network;
};
