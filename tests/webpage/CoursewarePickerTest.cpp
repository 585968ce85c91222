/*
 * Tests KoCoursewaresViewController, the courseware picker, shown in a KoModalWindow against a
 * local dev service. The fixture starts the service, resets UserManager with an in-memory secret
 * store, and resets NetworkClient. It points the client and the page base URL at the service and
 * stores a fresh login token. Picker builds the controller, records each courseware its click
 * block delivers, and presents it as a modal window. Tests drive it either by calling
 * didReceiveScriptMessage directly or by running scripts in its page. They check what was chosen,
 * whether the window closed, that uploads reach the service, and the toast for a rejected upload.
 */
#include "DevServiceProcess.h"
#include "PageScripts.h"
#include "TestSupport.h"
#include "ToastTexts.h"

#include "foundation/MemorySecretStore.h"
#include "home/CourseListPage.h"
#include "home/CourseListRequest.h"
#include "home/KoCoursewaresViewController.h"
#include "home/KoWKWebView.h"
#include "home/MainViewController.h"
#include "network/NetworkClient.h"
#include "session/UserManager.h"
#include "ui/KoModalWindow.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QFileDialog>
#include <QJsonArray>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace {

// A picker whose view is its own window, with what its block received.
struct Picker
{
    Picker()
    {
        controller = new KoCoursewaresViewController;
        controller->setClickCoursewareBlock([this](const KoCoursewareInfoPtr &courseware) {
            chosen.append(courseware);
        });
        // Presented with no parent window.
        window = KoModalWindow::presentViewControllerAsModalWindow(controller, nullptr);
    }
    // QPointer turns null once the window is destroyed, and deleting null does nothing, so this
    // works whether or not choosing already closed it.
    ~Picker() { delete window.data(); }

    // A window that is either destroyed or hidden counts as closed.
    bool isOpen() const { return window && window->isVisible(); }

    KoCoursewaresViewController *controller;
    QPointer<KoModalWindow> window;
    QList<KoCoursewareInfoPtr> chosen;
};

class CoursewarePicker : public testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(service.start(&error)) << error.toStdString();
        // Both singletons are reset before they are configured, so each test has fresh instances
        // holding its own base URL and token.
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
        NetworkClient::resetForTesting();
        NetworkClient::shareClient().setBaseUrl(service.url(QStringLiteral("/")));
        token = service.login();
        ASSERT_FALSE(token.isEmpty());
        UserManager::sharedManager().setToken(token);
        MainViewController::setPageBaseUrl(service.url(QStringLiteral("/")));
    }

    QVariant runInPage(KoCoursewaresViewController *controller, const QString &script)
    {
        return ::runInPage(controller->webView()->page(), script);
    }

    // Waits until the page lists the student's coursewares with a "选择" each.
    int waitForChoices(KoCoursewaresViewController *controller)
    {
        // Polls the number of choice buttons until it is above zero and returns the last count
        // read. On a timeout that is 0, which the callers assert against.
        int count = 0;
        waitUntil(
            [&] {
                count = runInPage(controller, QStringLiteral("document.querySelectorAll('[data-choose]').length"))
                            .toInt();
                return count > 0;
            },
            kWebTimeoutMs);
        return count;
    }

    DevServiceProcess service;
    QString token;
};

// Runs without the fixture, since it only builds a URL.
TEST(CoursewarePickerAddress, IsTheCourseListAddressInPickingModeWithEveryValueEncoded)
{
    const QUrl host(QStringLiteral("http://127.0.0.1:18080"));
    // The token holds &, =, space, #, and +, each of which would split or alter the query if left
    // unencoded.
    const QString token = QStringLiteral("a&b=c #d+e");
    const QUrl address = KoCoursewaresViewController::pickerAddress(host, token, false);
    EXPECT_EQ(address.path(), QStringLiteral("/static/href.html"));
    const QUrlQuery query(address);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), token);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("isFirst")), QStringLiteral("false"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("device")), QStringLiteral("mac"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("upload")), QStringLiteral("true"));
    // Exactly four items: token, isFirst, device and upload.
    EXPECT_EQ(query.queryItems().size(), 4);
    // The main window's address is the same but for the mode.
    QUrlQuery main(CourseListRequest::pageAddress(host, token, false));
    main.addQueryItem(QStringLiteral("upload"), QStringLiteral("true"));
    EXPECT_EQ(query.toString(QUrl::FullyEncoded), main.toString(QUrl::FullyEncoded));
}

TEST_F(CoursewarePicker, HasTheSizeAndTheAddressOfTheConfiguredHost)
{
    // Asked for before its view, the web view is still the one in the view.
    KoCoursewaresViewController early;
    KoWKWebView *webView = early.webView();
    EXPECT_EQ(early.view()->findChildren<KoWKWebView *>(), QList<KoWKWebView *>{webView});

    Picker picker;
    EXPECT_EQ(picker.controller->view()->size(), KoCoursewaresViewController::kViewSize);
    const QUrl address = picker.controller->requestUrl();
    EXPECT_EQ(address.adjusted(QUrl::RemoveQuery), service.url(QStringLiteral("/static/href.html")));
    EXPECT_EQ(QUrlQuery(address).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), token);
    // The web view fills the whole picker view.
    EXPECT_EQ(picker.controller->webView()->geometry(), picker.controller->view()->rect());
    // Only the configured host is heard.
    CourseListPage *page = picker.controller->webView()->coursePage();
    EXPECT_TRUE(page->isTrustedUrl(service.url(QStringLiteral("/static/href.html"))));
    // Trust is tied to the configured host. The same path on another host is refused.
    EXPECT_FALSE(page->isTrustedUrl(QUrl(QStringLiteral("http://pages.example/static/href.html"))));
}

// One script message body and whether it should pick a courseware.
struct MessageCase
{
    const char *body;
    bool chooses;
};

TEST_F(CoursewarePicker, OnlyRequestEightWithObjectDataDeliversTheCoursewareAndCloses)
{
    // Only the last body chooses: requesttype "8" given as a string, with object data. An array, a
    // string or missing data is rejected, as are another request type, a non-object JSON value and
    // non-JSON text.
    const MessageCase cases[] = {
        {R"({"requesttype":8,"data":[1]})", false},
        {R"({"requesttype":8,"data":"cw-1"})", false},
        {R"({"requesttype":8})", false},
        {R"({"requesttype":2,"data":{"coursewareUuid":"cw-1"}})", false},
        {"[8]", false},
        {"x", false},
        {R"({"requesttype":"8","data":{"coursewareUuid":"cw-9","coursewareName":"几何"}})", true},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.body);
        Picker picker;
        picker.controller->didReceiveScriptMessage(QStringLiteral("sendData"), QString::fromUtf8(c.body));
        // Another channel name is never heard.
        picker.controller->didReceiveScriptMessage(QStringLiteral("other"), QString::fromUtf8(c.body));
        // Pending events are processed before the window state is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(picker.chosen.size(), c.chooses ? 1 : 0);
        // The window stays open exactly when nothing was chosen.
        EXPECT_EQ(picker.isOpen(), !c.chooses);
        if (c.chooses) {
            EXPECT_EQ(picker.chosen.first()->coursewareUuid, QStringLiteral("cw-9"));
            EXPECT_EQ(picker.chosen.first()->coursewareName, QStringLiteral("几何"));
        }
    }
}

TEST_F(CoursewarePicker, ChoosingOnTheServicesPageDeliversUuidAndNameAndCloses)
{
    Picker picker;
    ASSERT_GT(waitForChoices(picker.controller), 0);
    // A look at the window (picker.png in the build folder).
    QTest::qWait(300);
    picker.window->grab().save(QDir(QStringLiteral(VANTIKO_BINARY_DIR)).filePath(QStringLiteral("picker.png")));
    // The uuid and name are read from the first choice button's attribute and its sibling .name
    // element, so the delivered values can be compared with what the page showed.
    const QString uuid =
        runInPage(picker.controller, QStringLiteral("document.querySelector('[data-choose]').getAttribute('data-choose')"))
            .toString();
    const QString name = runInPage(picker.controller,
                                   QStringLiteral("document.querySelector('[data-choose]').parentNode."
                                                  "querySelector('.name').textContent"))
                             .toString();
    runInPage(picker.controller, QStringLiteral("document.querySelector('[data-choose]').click()"));
    ASSERT_TRUE(waitUntil([&] { return !picker.chosen.isEmpty(); }, kWebTimeoutMs));
    EXPECT_EQ(picker.chosen.first()->coursewareUuid, uuid);
    EXPECT_EQ(picker.chosen.first()->coursewareName, name);
    EXPECT_FALSE(uuid.isEmpty());
    // Uses waitUntil's default timeout.
    EXPECT_TRUE(waitUntil([&] { return !picker.isOpen(); }));
}

TEST_F(CoursewarePicker, ThePagesUploadButtonUploadsAPdfThroughTheApiHost)
{
    QTemporaryDir files;
    const QString pdf = files.filePath(QStringLiteral("练习.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file starts with a PDF header and is padded to just over 200000 bytes.
    file.write("%PDF-1.4\n" + QByteArray(200000, 'x'));
    file.close();

    Picker picker;
    ASSERT_GT(waitForChoices(picker.controller), 0);
    runInPage(picker.controller, QStringLiteral("document.querySelector('[data-request=\"12\"]').click()"));
    ASSERT_TRUE(waitUntil([&] { return picker.controller->filePanel() != nullptr; }, kWebTimeoutMs));
    QFileDialog *panel = picker.controller->filePanel();
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    // The selection is emitted directly instead of going through the native dialog, and then the
    // dialog is closed.
    emit panel->filesSelected({pdf});
    panel->reject();

    // The service now lists the upload among the student's coursewares.
    auto listed = [&] {
        // Asks the service for the student's list with an empty body and the login token.
        const QJsonArray list = service.postJson(QStringLiteral("client/courseware/getCoursewareListByJson"), {}, token)
                                    .json()
                                    .value(QStringLiteral("data"))
                                    .toArray();
        for (const QJsonValue &courseware : list) {
            if (courseware.toObject().value(QStringLiteral("coursewareName")).toString() == QStringLiteral("练习.pdf"))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(listed, kWebTimeoutMs));
    // An upload does not close the picker; only a choice does.
    EXPECT_TRUE(picker.isOpen());
}

TEST_F(CoursewarePicker, AFailedUploadIsShownAsAToast)
{
    Picker picker;
    // Request 12 opens the file panel at once, so the panel is asserted without waiting.
    picker.controller->didReceiveScriptMessage(QStringLiteral("sendData"), QStringLiteral(R"({"requesttype":12})"));
    ASSERT_TRUE(picker.controller->filePanel());
    emit picker.controller->filePanel()->filesSelected({QStringLiteral("/tmp/notes.txt")});
    picker.controller->filePanel()->reject();
    // The chosen text file must produce exactly one toast, with the text shown.
    EXPECT_EQ(toastTexts(picker.controller->view()), QStringList{QStringLiteral("不支持的文件类型")});
}

} // namespace
