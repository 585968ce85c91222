/*
 * Tests ImageLoader against a local QHttpServer that serves one small red PNG and can be told to
 * fail once. Each load takes its result through a callback tied to a context object, and the test
 * waits for it. The server's request count shows whether an image came from the network or from
 * the cache directory. The tests cover the disk cache across loader instances, a retry after
 * failure, refusal of addresses that are not HTTP, stored images, completions that are dropped,
 * and decoding that outlives its loader.
 */
#include "foundation/ImageLoader.h"
#include "TestSupport.h"
#include "foundation/Threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include <QBuffer>
#include <QSemaphore>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Encodes a 4 by 3 image of a single colour as PNG bytes in memory.
QByteArray pngBytes(QColor color)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ImageLoaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Counts every request; when failNext is set it answers one request with 404, then serves
        // the red image again.
        server.route("/img.png", [this] {
            ++requests;
            if (failNext) {
                failNext = false;
                return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
            }
            return QHttpServerResponse("image/png", pngBytes(Qt::red));
        });
        // Port 0 lets the system pick any free port.
        port = server.listen(QHostAddress::LocalHost, 0);
        ASSERT_GT(port, 0);
    }

    QUrl imageUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/img.png").arg(port)); }

    struct Result {
        bool done = false;
        bool ok = false;
        QImage image;
    };
    Result load(ImageLoader &loader, const QUrl &url)
    {
        Result result;
        QObject context;
        // The context lives only for this call, so the callback has to arrive before load returns.
        loader.loadImage(url, &context, [&](const QImage &image, bool ok) {
            result = {true, ok, image};
        });
        EXPECT_TRUE(waitUntil([&] { return result.done; }));
        return result;
    }

    QHttpServer server;
    quint16 port = 0;
    int requests = 0;
    bool failNext = false;
    QTemporaryDir cache;
};

TEST_F(ImageLoaderTest, ASecondLoadComesFromTheDiskCacheWithNoMemoryCache)
{
    ImageLoader loader(cache.path());
    loader.setShouldCacheImagesInMemory(false);
    const Result first = load(loader, imageUrl());
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.image.size(), QSize(4, 3));
    const Result second = load(loader, imageUrl());
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(requests, 1);

    // A new loader on the same directory finds the file the first loader wrote and makes no
    // request.
    ImageLoader restarted(cache.path());
    EXPECT_TRUE(load(restarted, imageUrl()).ok);
    EXPECT_EQ(requests, 1);
}

TEST_F(ImageLoaderTest, AFailedAddressIsTriedAgain)
{
    ImageLoader loader(cache.path());
    failNext = true;
    // A failure is not cached, so the second load goes back to the server and succeeds.
    EXPECT_FALSE(load(loader, imageUrl()).ok);
    EXPECT_TRUE(load(loader, imageUrl()).ok);
    EXPECT_EQ(requests, 2);
}

TEST_F(ImageLoaderTest, RefusesAddressesThatAreNotHttp)
{
    QTemporaryDir dir;
    const QString local = dir.path() + "/secret.png";
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(Qt::blue));
    file.close();
    ImageLoader loader(cache.path());
    // A local file, a resource, a data URL and an http URL with no host are all refused, even
    // though the local file holds a valid PNG.
    for (const QUrl &url : {QUrl::fromLocalFile(local), QUrl("qrc:/stulogo.png"), QUrl("data:image/png;base64,AAAA"), QUrl("http:///x.png")})
        EXPECT_FALSE(load(loader, url).ok) << url.toString().toStdString();
}

TEST_F(ImageLoaderTest, StoredImagesAndLabelsUseTheSameCache)
{
    ImageLoader loader(cache.path());
    const QUrl url("https://example.invalid/stored.png");
    QImage stored(2, 2, QImage::Format_RGB32);
    stored.fill(Qt::green);
    // storeImage writes under the URL's cache key, so load finds the image without a request; the
    // host cannot resolve, so a network fetch would fail.
    loader.storeImage(stored, url);
    EXPECT_EQ(load(loader, url).image.pixelColor(1, 1), QColor(Qt::green));

    QLabel label;
    // setImage fills the label later, once the image has loaded from the server.
    loader.setImage(&label, imageUrl());
    EXPECT_TRUE(waitUntil([&] { return !label.pixmap().isNull(); }));
    EXPECT_NE(loader.cacheKeyForUrl(url), loader.cacheKeyForUrl(imageUrl()));
}

TEST_F(ImageLoaderTest, ACompletionWhoseContextIsGoneIsDropped)
{
    ImageLoader loader(cache.path());
    bool called = false;
    auto *context = new QObject;
    loader.loadImage(imageUrl(), context, [&](const QImage &, bool) { called = true; });
    // The context is deleted before the reply arrives; the waits that follow give the request, and
    // any callback, time to happen.
    delete context;
    waitUntil([&] { return requests == 1; });
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

// Decoding still running when its loader goes (at the end of the program, say)
// must neither touch the loader's memory, now somebody else's, nor keep the
// pool, which the application waits for at exit, from finishing.
TEST_F(ImageLoaderTest, DecodingThatOutlivesItsLoaderEndsWithoutTouchingIt)
{
    QSemaphore decoding;
    QSemaphore loaderGone;
    // The hook runs on the pool thread just before decoding: it signals that decoding has begun,
    // then blocks until the loader is gone.
    ImageLoader::setBeforeDecodeForTests([&] {
        decoding.release();
        loaderGone.acquire();
    });
    alignas(ImageLoader) std::byte storage[sizeof(ImageLoader)];
    // The loader is built in raw storage, so the test can run its destructor and then overwrite
    // its bytes while decoding still runs.
    auto *loader = new (storage) ImageLoader(cache.path());
    QObject context;
    loader->loadImage(imageUrl(), &context, [](const QImage &, bool) {});
    ASSERT_TRUE(waitUntil([&] { return decoding.tryAcquire(); }));
    loader->~ImageLoader();
    std::memset(storage, 0xff, sizeof storage); // the memory is reused
    loaderGone.release();

    // waitForDone returns false if the pool thread is still busy after 10 seconds.
    const bool finished = Threads::globalPool().waitForDone(10000);
    ImageLoader::setBeforeDecodeForTests({});
    if (!finished) {
        // The pool thread is stuck for good and the program would hang at exit.
        ADD_FAILURE() << "the decoding blocked on the destroyed loader";
        std::fflush(nullptr);
        // _Exit ends the process at once without running exit handlers, so output is flushed
        // first.
        std::_Exit(1);
    }
}

} // namespace
