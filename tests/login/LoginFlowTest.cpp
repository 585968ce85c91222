/*
 * Exercises the login screen's flow with local servers: the waiting look, the signed request body,
 * cancelling before and after the request, unsuccessful answers, empty fields and remembered
 * logins. HeldReplyServer is used where a test must act while a request is pending, and
 * ApiTestServer where a canned reply is enough. Success is seen as one more opened main window and
 * a stored token; failure is seen as the form shown again and the toasts on the view.
 */
#include "LoginFixture.h"

#include "ApiTestServer.h"
#include "login/ALLoadingView.h"
#include "ui/KoLabel.h"

#include <QPushButton>
#include <QTest>

namespace {
// A successful login answer carrying the given token, which tests read back from the session.
QByteArray successWithToken(const QString &token)
{
    return QJsonDocument(QJsonObject{{"hasError", 0},
                                     {"code", 200},
                                     {"message", "成功"},
                                     {"data", QJsonObject{{"token", token},
                                                          {"userName", "小明"},
                                                          {"phone", "13800000001"},
                                                          {"agoraUid", 1001}}}})
        .toJson();
}
} // namespace

TEST_F(LoginTest, SignedLoginAfterTheWaitOpensTheMainWindow)
{
    HeldReplyServer server;
    makeController(server.baseUrl());
    type(QStringLiteral("13800000001"), QStringLiteral("123456"));

    // Right after the call and before any reply, the waiting look replaces the form.
    controller->autoLogining();
    EXPECT_TRUE(controller->cancleAutoLogin()->isVisible());
    EXPECT_FALSE(controller->loginView()->phoneTextField()->isVisible());
    EXPECT_TRUE(controller->loginView()->lview()->hasRing());
    // The request goes out only after the 30 ms wait set in makeController.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));

    const QJsonObject sent = QJsonDocument::fromJson(server.bodies.first()).object();
    EXPECT_EQ(sent.value("timestamp").toString(), QString::number(kFixedTime));
    // Worked example: the inner digest is of "13800000001&123456:wordxy", and the outer digest is
    // of that hex text with "1700000000" appended.
    EXPECT_EQ(sent.value("password").toString(),
              KoLoginViewController::hashed_string(
                  KoLoginViewController::hashed_string(QStringLiteral("13800000001&123456:wordxy"))
                  + QString::number(kFixedTime)));

    // Only once the held reply is released does the token reach the session and the main window
    // open.
    server.release(successWithToken(QStringLiteral("tok-1")));
    ASSERT_TRUE(waitUntil([&] { return mainWindowsOpened == 1; }));
    EXPECT_EQ(UserManager::sharedManager().token(), QStringLiteral("tok-1"));
}

TEST_F(LoginTest, CancelWithinTheWaitSendsNothingAndALaterLoginSendsOne)
{
    HeldReplyServer server;
    makeController(server.baseUrl());
    type(QStringLiteral("13800000001"), QStringLiteral("123456"));

    // Cancelling within the 30 ms wait stops the pending send. The repeated cancels that follow
    // check that an extra cancel is harmless.
    controller->autoLogining();
    controller->cancleLogin();
    // Two quick logins and cancels leave nothing behind either.
    controller->autoLogining();
    controller->cancleLogin();
    controller->cancleLogin();
    // 120 ms is well past the 30 ms wait, so a timer that survived a cancel would have sent by
    // now.
    QTest::qWait(120);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(formShown());
    EXPECT_FALSE(controller->loginView()->lview()->hasRing());

    // Two logins in a row still send one request, and the 100 ms wait after the first request
    // shows that no second one follows.
    controller->autoLogining();
    controller->autoLogining();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(LoginTest, AnswerArrivingAfterCancelIsIgnored)
{
    HeldReplyServer server;
    makeController(server.baseUrl());
    type(QStringLiteral("13800000001"), QStringLiteral("123456"));
    // The request is held, so the login is in flight when cancelled.
    controller->autoLogining();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    ASSERT_TRUE(controller->isLoginRequesting());

    controller->cancleLogin();
    server.release(successWithToken(QStringLiteral("late")));
    // The late success reply must leave no token, no main window, no toast and the form still
    // shown.
    QTest::qWait(150);
    EXPECT_EQ(mainWindowsOpened, 0);
    EXPECT_TRUE(UserManager::sharedManager().token().isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_TRUE(formShown());
}

TEST_F(LoginTest, UnsuccessfulAnswersBringTheFormBackWithTheMessage)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        QString toast;
    };
    // Each case gives a reply and the toast expected for it; an empty toast means none is
    // expected, as with a success without a token or code 112.
    const Case cases[] = {
        {"refused", R"({"hasError":1,"code":500,"message":"手机号或密码错误","data":null})", "手机号或密码错误"},
        {"success without data", R"({"hasError":0,"code":200,"message":"账号已停用"})", "账号已停用"},
        {"success without token", R"({"hasError":0,"code":200,"data":{"userName":"小明"}})", ""},
        {"code 112", R"({"hasError":1,"code":112,"message":"x"})", ""},
    };
    ApiTestServer server;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new controller, so the state left by the last case cannot affect
        // the next.
        delete controller.data();
        server.setReply(c.body);
        makeController(server.baseUrl());
        type(QStringLiteral("13800000001"), QStringLiteral("123456"));
        controller->autoLogining();
        ASSERT_TRUE(waitUntil([&] { return formShown(); }));
        // After each failure, focus returns to the phone field and the ring stops.
        EXPECT_EQ(toasts(), c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        EXPECT_EQ(controller->view()->focusWidget(), controller->loginView()->phoneTextField());
        EXPECT_FALSE(controller->loginView()->lview()->hasRing());
    }
    EXPECT_EQ(mainWindowsOpened, 0);
    EXPECT_TRUE(UserManager::sharedManager().token().isEmpty());
}

TEST_F(LoginTest, EmptyFieldsAreNamedAndNothingIsSent)
{
    ApiTestServer server;
    makeController(server.baseUrl());
    type(QString(), QStringLiteral("123456"));
    // An empty phone gives a toast naming it, and nothing is sent.
    controller->autoLogining();
    ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("请输入手机号")});

    // Cancel returns the form before the second try, this time with an empty password.
    controller->cancleLogin();
    type(QStringLiteral("13800000001"), QString());
    controller->autoLogining();
    ASSERT_TRUE(waitUntil([&] { return toasts().contains(QStringLiteral("请输入密码")); }));
    // Neither try reached the server.
    EXPECT_EQ(server.requestCount(), 0);
    // The wait's look stays until the student cancels.
    EXPECT_TRUE(controller->cancleAutoLogin()->isVisible());
}

TEST_F(LoginTest, AutoLoginAtStartShowsTheRememberedNameAndSignsIn)
{
    ApiTestServer server;
    server.setReply(successWithToken(QStringLiteral("tok-auto")));
    UserManager &session = UserManager::sharedManager();
    // Remembered password and auto-login are both on, with saved user info and password; loginOut
    // runs before the screen is built.
    session.setIsRemeberPassword(true);
    session.setIsAutoLogin(true);
    session.saveUserInfo(UserModel{.token = QStringLiteral("old"),
                                   .userName = QStringLiteral("小明"),
                                   .phone = QStringLiteral("13800000001")});
    session.setPassword(QStringLiteral("123456"));
    session.loginOut();

    // Without autoLogining being called, the new screen shows the remembered name, fills the
    // password, shows the waiting look and signs in once.
    makeController(server.baseUrl());
    EXPECT_EQ(controller->loginName()->text(), QStringLiteral("小明"));
    EXPECT_TRUE(controller->cancleAutoLogin()->isVisible());
    EXPECT_EQ(controller->loginView()->passwordTextField()->text(), QStringLiteral("123456"));
    ASSERT_TRUE(waitUntil([&] { return mainWindowsOpened == 1; }));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(LoginTest, RememberedNameShowsOnlyForTheRememberedPhone)
{
    UserManager &session = UserManager::sharedManager();
    session.saveUserInfo(UserModel{.token = QStringLiteral("old"),
                                   .userName = QStringLiteral("小明"),
                                   .phone = QStringLiteral("13800000001")});
    HeldReplyServer server;
    makeController(server.baseUrl());
    // The saved phone is 13800000001, so typing a different number leaves the name label empty.
    type(QStringLiteral("13900000000"), QStringLiteral("123456"));
    controller->autoLogining();
    EXPECT_EQ(controller->loginName()->text(), QString());
}
