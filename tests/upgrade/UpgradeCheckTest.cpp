/*
 * Tests the app's new-version check. This covers the version comparison on its own, the request
 * AppDelegate::checkNewVersionOfApp sends to a local test server, how each answer sets
 * hasCheckedVersion and posts kAppNewVersion, the login screen's upgrade notice, and a check
 * against a locally started development service. The fixture resets the user manager and network
 * client, points the client at ApiTestServer, and counts notices through a NotificationCenter
 * observer that TearDown removes. A success answer marks the check done even without a usable
 * version, after which later calls send nothing. Failures leave it unchecked, so the next call
 * asks again.
 */
#include "ApiTestServer.h"
#include "DevServiceProcess.h"
#include "TestSupport.h"
#include "app/AppDelegate.h"
#include "ui/KoUpgradeVersionViewController.h"
#include "foundation/UrlOpener.h"
#include "foundation/KoGeneralMethod.h"
#include "foundation/MemorySecretStore.h"
#include "foundation/NotificationCenter.h"
#include "login/KoLoginViewController.h"
#include "session/UserManager.h"
#include "network/NetworkClient.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"
#include "ui/KoModalWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTemporaryDir>
#include <QUrlQuery>

TEST(VersionCompareTest, ComponentsCompareAsIntegersWithMissingOnesAsZero)
{
    struct Case
    {
        QString local;
        QString remote;
        bool newer;
    };
    // Components compare as integers, so 1.2.0 is older than 1.10.0 because 2 < 10. A missing
    // component counts as 0, so 1.3 equals 1.3.0. A leading space is tolerated. An empty or null
    // remote version, and 1.2a against 1.2, are not treated as newer.
    const Case cases[] = {
        {"1.2.0", "1.10.0", true},  {"1.3", "1.3.1", true},   {"1.3", "1.3.0", false},
        {"1.3.0", "1.3", false},    {"2.0.0", "1.9.9", false}, {" 1.5", "1.6", true},
        {"1.2", "1.2a", false},     {"1.0.0", "1.0.0", false}, {"1.0.0", "", false},
        {"1.0.0", QString(), false}, {"1.9", "1.10", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AppDelegate::isRemoteVersionNewer(c.local, c.remote), c.newer)
            << c.local.toStdString() << " vs " << c.remote.toStdString();
    }
}

class UpgradeCheckTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fresh singletons for each test stop sign-in state and network state leaking between
        // tests.
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
        NetworkClient::resetForTesting();
        NetworkClient::shareClient().setBaseUrl(server.baseUrl());
        // The callback captures this, so the observer must be removed in TearDown before the
        // fixture is destroyed.
        NotificationCenter::defaultCenter().addObserver(&observer, Notifications::kAppNewVersion,
                                                        [this](const QVariantMap &) { ++posts; });
    }

    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(&observer); }

    // Runs one check and waits for the service's answer to be handled.
    void check()
    {
        const int before = server.requestCount();
        delegate.checkNewVersionOfApp();
        // The request may already have been sent synchronously; the test only waits for the server
        // to see it if it has not.
        if (server.requestCount() == before)
            waitUntil([&] { return server.requestCount() > before; });
        // A short extra wait lets the reply be handled after the server has recorded the request.
        QTest::qWait(50);
    }

    ApiTestServer server;
    AppDelegate delegate;
    QObject observer;
    int posts = 0;
};

TEST_F(UpgradeCheckTest, NewerVersionIsAnnouncedOnceAndTheCheckIsNotRepeated)
{
    // A far higher remote version must produce exactly one notice.
    server.setReply(R"({"hasError":0,"code":200,"data":{"version":"99.0.0"}})");
    check();
    ASSERT_TRUE(waitUntil([&] { return delegate.hasCheckedVersion(); }));
    EXPECT_EQ(posts, 1);
    const QUrlQuery query(server.lastRequest().url);
    EXPECT_EQ(server.lastRequest().url.path(), QStringLiteral("/common/getAppInfo"));
    EXPECT_EQ(query.queryItemValue("deviceType"), QStringLiteral("MAC"));
    EXPECT_EQ(query.queryItemValue("userType"), QStringLiteral("student"));

    // Once the check is done, a further call must neither send a request nor post again, so the
    // server still counts only one request.
    delegate.checkNewVersionOfApp();
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(posts, 1);
}

TEST_F(UpgradeCheckTest, AnswersWithoutAUsableVersionCountAsCheckedAndFailuresAreRetried)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        QHttpServerResponder::StatusCode status;
        bool checked;
    };
    const Case cases[] = {
        {"same version", R"({"hasError":0,"data":{"version":"0.0.1"}})", QHttpServerResponder::StatusCode::Ok, true},
        {"no data", R"({"hasError":0,"message":"成功"})", QHttpServerResponder::StatusCode::Ok, true},
        {"version not text", R"({"hasError":0,"data":{"version":2}})", QHttpServerResponder::StatusCode::Ok, true},
        {"data a list", R"({"hasError":0,"data":["9.9.9"]})", QHttpServerResponder::StatusCode::Ok, true},
        {"refused", R"({"hasError":1,"message":"x"})", QHttpServerResponder::StatusCode::Ok, false},
        {"server error", "", QHttpServerResponder::StatusCode::InternalServerError, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is reset so each case starts unchecked against the same delegate.
        delegate.setHasCheckedVersion(false);
        server.setReply(ApiTestServer::Reply{c.body, "application/json", c.status});
        check();
        // A check that counts is seen once its answer is handled, however late.
        if (c.checked)
            EXPECT_TRUE(waitUntil([&] { return delegate.hasCheckedVersion(); }));
        else
            EXPECT_FALSE(delegate.hasCheckedVersion());
    }
    // No case, including the one with a version that is not newer, may announce a new version.
    EXPECT_EQ(posts, 0);
    // A failed check runs again on the next occasion.
    const int sent = server.requestCount();
    // The last case failed, so this call must reach the server again.
    delegate.checkNewVersionOfApp();
    EXPECT_TRUE(waitUntil([&] { return server.requestCount() == sent + 1; }));
}

TEST_F(UpgradeCheckTest, LoginScreenShowsOneNoticeThatStaysAndOpensTheInstallerEachTime)
{
    auto *screen = create<KoLoginViewController>();
    screen->view()->show();
    // Posting twice must still leave only one visible modal notice.
    NotificationCenter::defaultCenter().post(Notifications::kAppNewVersion);
    NotificationCenter::defaultCenter().post(Notifications::kAppNewVersion);
    QPointer<KoUpgradeVersionViewController> notice = screen->upgradeNotice();
    ASSERT_TRUE(notice);
    int notices = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        notices += widget->isVisible() && qobject_cast<KoModalWindow *>(widget) ? 1 : 0;
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(notice->infoTextL()->text(), KoLoginViewController::kUpgradeInfo);

    auto *modal = qobject_cast<KoModalWindow *>(notice->view()->window());
    ASSERT_TRUE(modal);
    // The notice has no close button, so it cannot be dismissed that way.
    EXPECT_FALSE(modal->isCloseButtonShown());

    QList<QUrl> opened;
    // Records opened URLs and reports success so nothing is actually opened. The handler is
    // cleared afterwards so later tests are unaffected.
    UrlOpener::setHandler([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    ASSERT_EQ(notice->buttons().size(), 1);
    notice->buttons().first()->click();
    notice->buttons().first()->click();
    // The window manager's close does not take it away either.
    modal->close();
    // Deferred deletes are flushed, so any deleteLater scheduled by the close would already have
    // removed the notice.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UrlOpener::setHandler({});
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(KoGeneralMethod::latestInstallerUrl()), QUrl(KoGeneralMethod::latestInstallerUrl())}));
    ASSERT_TRUE(notice);
    EXPECT_TRUE(modal->isVisible());
    delete screen;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(UpgradeServiceTest, LocalServiceVersionDecidesTheNotice)
{
    QTemporaryDir data;
    // The service keeps its data in a temporary directory that is removed when the test ends.
    DevServiceProcess service({QStringLiteral("--data"), data.filePath(QStringLiteral("data"))});
    QString errorText;
    ASSERT_TRUE(service.start(&errorText)) << errorText.toStdString();
    // The control endpoint sets the version the service reports, here 9.9.9.
    ASSERT_EQ(service.get(QStringLiteral("/__control/version?value=9.9.9")).status, 200);
    NetworkClient::resetForTesting();
    NetworkClient::shareClient().setBaseUrl(service.url(QStringLiteral("/")));

    QObject observer;
    int posts = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, Notifications::kAppNewVersion,
                                                    [&](const QVariantMap &) { ++posts; });
    AppDelegate delegate;
    delegate.checkNewVersionOfApp();
    // A real process answers more slowly, so the wait is raised to 10000 ms.
    ASSERT_TRUE(waitUntil([&] { return delegate.hasCheckedVersion(); }, 10000));
    EXPECT_EQ(posts, 1);
}
