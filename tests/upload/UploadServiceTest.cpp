/*
 * Runs the uploader against a real local service process that stores uploads in a temporary data
 * folder. The tests cover a 50 MB streamed upload, cancelling with the panel's close button, an
 * expired token, and the download address. Before each test the fixture starts the service, logs
 * in, stores the returned token in UserManager and points the uploader at the service. Stored
 * copies are found by name under the data folder and compared with the source by SHA-256, and
 * memory figures are read from /proc.
 */
#include "DevServiceProcess.h"
#include "TestSupport.h"
#include "UploaderFixture.h"

#include "foundation/UrlOpener.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QTest>

namespace {

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 processMemoryKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // For a line such as "VmRSS:    51200 kB", this skips the name and colon and returns the first
    // number, 51200. It returns -1 if the file cannot be opened or the field is absent.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the whole file through the hash. A file that cannot be opened gives an empty result
    // instead.
    hash.addData(&file);
    return hash.result();
}

class UploadToService : public UploaderFixture
{
protected:
    // How long a 50 MB upload to the local service may take on a busy machine.
    static constexpr int kUploadWaitMs = 60000;

    void SetUp() override
    {
        UploaderFixture::SetUp();
        QString error;
        // A service that fails to start stops the test and reports its error text.
        ASSERT_TRUE(service.start(&error)) << error.toStdString();
        token = service.login();
        ASSERT_FALSE(token.isEmpty());
        // Replaces the fixture's tok-1 with the token of a real session.
        UserManager::sharedManager().setToken(token);
        uploader->setFileHostUrl(service.url(QStringLiteral("/")));
    }

    void TearDown() override
    {
        // Clears any handler a test installed, before the base class destroys the uploader.
        UrlOpener::setHandler(nullptr);
        UploaderFixture::TearDown();
    }

    // The stored copy of an uploaded file, found by its name.
    QString storedFile(const QString &name) const
    {
        // Returns the first match in any subfolder, or an empty string if none is found.
        QDirIterator it(dataDir.path(), {name}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    QString makeRandomFile(const QString &name, int megabytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The fixed seed makes the bytes the same on every run. Each 1 MiB chunk is filled four
        // bytes at a time.
        QRandomGenerator random(7);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < megabytes; ++i) {
            random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            file.write(chunk);
        }
        return path;
    }

    QTemporaryDir dataDir;
    // Declared after dataDir, so the folder exists by the time its path is passed to the service.
    DevServiceProcess service{{QStringLiteral("--data"), dataDir.path()}};
    QString token;
};

TEST_F(UploadToService, FiftyMegabytesStreamFromDiskWithProgressAndArriveWhole)
{
    const QString path = makeRandomFile(QStringLiteral("big.pdf"), 50);
    // Between taking the last byte and answering, the local service stores
    // the 50 MB; on a busy machine that alone can outlast the program's
    // no-progress limit, which has tests of its own and is not what this
    // test is about.
    uploader->setNoProgressTimeoutMs(kUploadWaitMs);
    const qint64 rssBefore = processMemoryKb("VmRSS");
    // Resets the peak figure, so VmHWM below is the peak of the upload alone.
    if (QFile clear(QStringLiteral("/proc/self/clear_refs")); clear.open(QIODevice::WriteOnly))
        clear.write("5");

    uploader->upLoadFile(QStringList{path});
    QPointer<QNetworkReply> task = uploader->task();
    ASSERT_TRUE(task);
    int reportsWithPanel = 0;
    double lastShown = 0;
    // While the panel exists, every progress report must show exactly sent / total. For example,
    // 10 MiB of 50 gives 0.2.
    QObject::connect(task, &QNetworkReply::uploadProgress, [&](qint64 sent, qint64 total) {
        if (uploader->indicator()) {
            ++reportsWithPanel;
            lastShown = uploader->indicator()->doubleValue();
            EXPECT_DOUBLE_EQ(lastShown, double(sent) / double(total));
        }
    });
    // Stops on either outcome, so a failure shows up in the checks below instead of as a timeout.
    ASSERT_TRUE(waitUntil([&] { return refreshes == 1 || !toasts.isEmpty(); }, kUploadWaitMs));

    EXPECT_EQ(toasts, QStringList{KoCoursewareUploader::kUploadSucceededText});
    EXPECT_GT(reportsWithPanel, 0);
    EXPECT_EQ(uploader->viewProgressBack(), nullptr);
#ifndef VANTIKO_SANITIZED
    // A sanitizer's shadow memory and quarantine make the process's figures
    // meaningless; the check is left to the plain build.
    const qint64 peak = processMemoryKb("VmHWM");
    // Peak growth must stay under 25 MiB, half the file, so the upload cannot have held the whole
    // file in memory.
    EXPECT_LT(peak - rssBefore, 25 * 1024) << "before " << rssBefore << " kB, peak " << peak << " kB";
#else
    Q_UNUSED(rssBefore);
#endif

    const QString stored = storedFile(QStringLiteral("big.pdf"));
    ASSERT_FALSE(stored.isEmpty());
    // 50 << 20 is 52428800 bytes, the whole file.
    EXPECT_EQ(QFileInfo(stored).size(), 50 << 20);
    EXPECT_EQ(sha256Of(stored), sha256Of(path));
}

TEST_F(UploadToService, CloseButtonCancelsWithoutANotice)
{
    const QString path = makeRandomFile(QStringLiteral("cancel.pdf"), 50);
    uploader->upLoadFile(QStringList{path});
    QPointer<QNetworkReply> task = uploader->task();
    ASSERT_TRUE(task);
    bool clicked = false;
    QObject::connect(task, &QNetworkReply::uploadProgress, [&] {
        // Clicks the close button once, on the first progress report after the panel has one.
        if (!clicked && uploader->buttonCancle()) {
            clicked = true;
            uploader->buttonCancle()->click();
        }
    });
    ASSERT_TRUE(waitUntil([&] { return task.isNull() || task->isFinished(); }, 30000));
    EXPECT_TRUE(clicked);
    // Gives any late toast or refresh time to arrive before checking that there were none.
    QTest::qWait(200);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(uploader->viewProgressBack(), nullptr);
    // A cancelled upload must leave no stored copy.
    EXPECT_TRUE(storedFile(QStringLiteral("cancel.pdf")).isEmpty());
}

TEST_F(UploadToService, ExpiredTokenShowsTheHostsMessage)
{
    // A token the service does not know, so the host answers with its own message.
    UserManager::sharedManager().setToken(QStringLiteral("not-a-session"));
    uploader->upLoadFile(QStringList{makeFile(QStringLiteral("a.png"))});
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("登录已失效，请重新登录")});
    EXPECT_EQ(refreshes, 0);
}

TEST_F(UploadToService, DownloadOpensAnAddressThatServesTheUploadedFile)
{
    QList<QUrl> opened;
    UrlOpener::setHandler([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    const QString path = makeRandomFile(QStringLiteral("课件.pdf"), 1);
    uploader->upLoadFile(QStringList{path});
    ASSERT_TRUE(waitUntil([&] { return refreshes == 1; }));
    const QString stored = storedFile(QStringLiteral("课件.pdf"));
    ASSERT_FALSE(stored.isEmpty());
    // The value is the stored file's path relative to the data folder.
    const QString fileUrl = QDir(dataDir.path()).relativeFilePath(stored);

    // An empty value must open nothing.
    uploader->downloadFile(QString());
    EXPECT_TRUE(opened.isEmpty());
    uploader->downloadFile(fileUrl);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().host(), service.url(QStringLiteral("/")).host());
    EXPECT_EQ(opened.first().port(), service.httpPort());

    // Drops the scheme and host so the service's client fetches only the path and query of the
    // opened address.
    const auto reply = service.get(opened.first().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(QCryptographicHash::hash(reply.body, QCryptographicHash::Sha256), sha256Of(path));
}

} // namespace
