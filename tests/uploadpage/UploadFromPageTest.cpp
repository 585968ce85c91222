/*
 * Drives the main screen end to end against a locally started dev service. The fixture starts the
 * service and logs in, installs the token and page base URL, and records every URL given to
 * UrlOpener instead of opening it. The test opens the course list in the page, clicks the page's
 * request-12 button, and feeds a generated file through the uploader's file panel. It then waits
 * for the list to show that file and clicks its download button. The recorded URL is checked for
 * host, port, path and token, then fetched from the service and compared with the file by SHA-256.
 */
#include "DevServiceProcess.h"
#include "MainScreenFixture.h"
#include "PageScripts.h"

#include "foundation/UrlOpener.h"
#include "home/KoProgressViewBack.h"
#include "home/KoWKWebView.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEnginePage>

namespace {

// The signed-in student's main screen showing the local service's course list.
class UploadFromPage : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        // The base setup runs first. A failed ASSERT below returns from SetUp, and gtest then
        // skips the test body.
        MainScreenFixture::SetUp();
        QString error;
        ASSERT_TRUE(service.start(&error)) << error.toStdString();
        token = service.login();
        ASSERT_FALSE(token.isEmpty());
        UserManager::sharedManager().setToken(token);
        MainViewController::setPageBaseUrl(service.url(QStringLiteral("/")));
        // The lambda captures this, so TearDown must clear the handler before the fixture dies.
        // The download step reads only opened.first().
        UrlOpener::setHandler([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }

    void TearDown() override
    {
        // Cleared before the base teardown, so no handler refers to a fixture being destroyed.
        UrlOpener::setHandler(nullptr);
        MainScreenFixture::TearDown();
    }

    // Runs a script in the page and waits for its result.
    QVariant runInPage(MainViewController *screen, const QString &script)
    {
        return ::runInPage(screen->webView()->page(), script);
    }

    QString coursewareList(MainViewController *screen)
    {
        return runInPage(screen, QStringLiteral("document.getElementById('courseware-list').textContent")).toString();
    }

    // Writes megabytes chunks of 1 << 20 = 1048576 bytes each, so 30 gives a file of 31457280
    // bytes. It uses EXPECT rather than ASSERT because the function returns a value, so a failed
    // open still returns the path.
    QString makeFile(const QString &name, int megabytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray chunk(1 << 20, 'p');
        for (int i = 0; i < megabytes; ++i) {
            // Each chunk's first byte is its index, so a download that repeats or reorders chunks
            // changes the SHA-256 compared at the end.
            chunk[0] = char(i);
            file.write(chunk);
        }
        return path;
    }

    DevServiceProcess service;
    QString token;
    QList<QUrl> opened;
    // The directory and the files made in it are removed when the fixture is destroyed.
    QTemporaryDir files;
};

// Notes a progress panel shown in the view, however briefly it stays.
class ProgressPanelWatch : public QObject
{
public:
    // Destroying the watch removes it as a filter, so a stack instance that dies before the view
    // is enough.
    explicit ProgressPanelWatch(QWidget *view) { view->installEventFilter(this); }
    bool shown = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // ChildPolished reaches the view when a child is polished, so a panel that is added and
        // removed between two polls of waitUntil is still noticed.
        if (event->type() == QEvent::ChildPolished
            && qobject_cast<KoProgressViewBack *>(static_cast<QChildEvent *>(event)->child()))
            shown = true;
        // Returning false lets every event go on to the view unchanged.
        return false;
    }
};

} // namespace

TEST_F(UploadFromPage, ThePagesUploadButtonUploadsAChosenPdfAndItsDownloadButtonOpensTheFile)
{
    auto *screen = openMainScreen(new MainViewController);
    // The uploader is fetched only after the navigation view exists.
    ASSERT_TRUE(waitUntil([screen] { return screen->hasNaviView(); }, kWebTimeoutMs));
    KoCoursewareUploader *uploader = screen->coursewareUploader();
    ASSERT_TRUE(uploader);
    // Points uploads at the local service, so the download below can be fetched from it.
    uploader->setFileHostUrl(service.url(QStringLiteral("/")));

    runInPage(screen, QStringLiteral("goCourseware(); true"));
    ASSERT_TRUE(waitUntil([&] { return !coursewareList(screen).isEmpty(); }, kWebTimeoutMs));
    EXPECT_FALSE(coursewareList(screen).contains(QStringLiteral("lesson-plan.pdf")));

    runInPage(screen, QStringLiteral("document.querySelector('[data-request=\"12\"]').click(); true"));
    ASSERT_TRUE(waitUntil([&] { return uploader->filePanel() && uploader->filePanel()->isVisible(); }, kWebTimeoutMs));
    const QString path = makeFile(QStringLiteral("lesson-plan.pdf"), 30);
    // The watch is installed before accept, so the progress panel shown during the upload is
    // caught.
    uploader->filePanel()->setDirectory(files.path());
    uploader->filePanel()->selectFile(path);
    ProgressPanelWatch panelWatch(screen->view());
    // accept is invoked by name, as the dialog's own OK would.
    QMetaObject::invokeMethod(uploader->filePanel(), "accept");

    ASSERT_TRUE(waitUntil([&] { return coursewareList(screen).contains(QStringLiteral("lesson-plan.pdf")); },
                          kWebTimeoutMs))
        << "toasts: " << toasts(screen->view()).join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(panelWatch.shown);
    // By now the panel was shown and is gone again, and no toast was left.
    EXPECT_EQ(uploader->viewProgressBack(), nullptr);
    EXPECT_TRUE(toasts(screen->view()).isEmpty());

    runInPage(screen, QStringLiteral("Array.from(document.querySelectorAll('#courseware-list li'))"
                                     ".find(li => li.textContent.includes('lesson-plan.pdf'))"
                                     ".querySelector('button').click(); true"));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, kWebTimeoutMs));
    const QUrl address = opened.first();
    EXPECT_EQ(address.host(), service.url(QStringLiteral("/")).host());
    EXPECT_EQ(address.port(), service.httpPort());
    EXPECT_EQ(address.path(), QStringLiteral("/common/download"));
    EXPECT_EQ(QUrlQuery(address).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), token);

    // Scheme and authority are stripped, leaving path and query for the service's own request.
    const auto download = service.get(address.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    ASSERT_EQ(download.status, 200);
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(download.body, QCryptographicHash::Sha256),
              QCryptographicHash::hash(original.readAll(), QCryptographicHash::Sha256));
}
