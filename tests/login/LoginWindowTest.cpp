/*
 * Tests the login window controller and its content screen: expanding the window to show extra
 * options, how those options change the session and open addresses, the avatar's hover outline,
 * how code login depends on the delegate's state, and the QR image renderer. LoginTest's SetUp
 * runs first. Then a 300x450 login window is built and its content controller is cast to
 * KoLoginViewController and held in a QPointer, which becomes null if that screen is deleted.
 * TearDown destroys the window before the base teardown runs.
 */
#include "LoginFixture.h"

#include "ui/KoMenuManager.h"
#include "login/KoBorderedButton.h"
#include "login/KoLoginWindowController.h"
#include "ui/KoQRCodeView.h"
#include "ui/KoRadioStyleButton.h"
#include "ui/KoBaseButton.h"

#include <QTest>

class LoginWindowTest : public LoginTest
{
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        window.reset(create<KoLoginWindowController>(QRectF(0, 0, 300, 450), AppDelegate::kLoginStyle));
        // qobject_cast gives null if the content is of another type, and the ASSERT then stops
        // SetUp.
        screen = qobject_cast<KoLoginViewController *>(window->contentViewController());
        ASSERT_TRUE(screen);
    }

    void TearDown() override
    {
        // The window goes first, so it is destroyed while whatever LoginTest set up is still in
        // place.
        window.reset();
        LoginTest::TearDown();
    }

    std::unique_ptr<KoLoginWindowController> window;
    QPointer<KoLoginViewController> screen;
};

TEST_F(LoginWindowTest, ExpandingGrowsTheWindowDownwardsAndShowsTheOptionsUnderTheForm)
{
    QWidget *loginWindow = window->window();
    // The top edge is read before expanding: the window must grow downwards and keep its y.
    const int top = loginWindow->y();
    const QList<QWidget *> options{screen->remeberPassword(), screen->loginAuto(), screen->forgetPassword(),
                                   screen->registerButton()};
    for (QWidget *option : options)
        EXPECT_FALSE(option->isVisible());

    screen->spread();
    // The spread button stays off while the resize is under way and comes back on only once it
    // settles, so a second press cannot start another resize mid-way.
    EXPECT_FALSE(screen->loginView()->buttonSpread()->isEnabled());
    // 450 + 100 = 550: expanding adds 100 of height, and every option must fit between 450 and
    // 550.
    ASSERT_TRUE(waitUntil([&] { return loginWindow->height() == 550; }));
    ASSERT_TRUE(waitUntil([&] { return screen->loginView()->buttonSpread()->isEnabled(); }));
    EXPECT_EQ(loginWindow->y(), top);
    EXPECT_TRUE(screen->isSpread());
    for (QWidget *option : options) {
        EXPECT_TRUE(option->isVisible());
        // In the added room, clear of the form.
        EXPECT_GE(option->y(), 450);
        EXPECT_LE(option->geometry().bottom(), 550);
    }
    EXPECT_EQ(screen->remeberPassword()->x(), 40);
    EXPECT_EQ(screen->forgetPassword()->x() + screen->forgetPassword()->width(), 260);
    // Taking each option as 20 high, remember-password ends at 500 and auto-login ends 30 lower,
    // at 530.
    EXPECT_EQ(screen->remeberPassword()->y() + 20, 500);
    EXPECT_EQ(screen->loginAuto()->y() + 20, 530);

    // A second spread() toggles back: the height returns to 450 and the options hide again.
    screen->spread();
    ASSERT_TRUE(waitUntil([&] { return loginWindow->height() == 450; }));
    EXPECT_FALSE(screen->isSpread());
    for (QWidget *option : options)
        EXPECT_FALSE(option->isVisible());
}

TEST_F(LoginWindowTest, OptionsFlipTheSessionAndBothLinksOpenTheWebSite)
{
    QList<QUrl> opened;
    // The handler records each address and reports success, so no browser opens.
    UrlOpener::setHandler([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    UserManager &session = UserManager::sharedManager();
    // The starting value is read rather than assumed; the click must invert it whatever it was.
    const bool remember = session.isRemeberPassword();
    screen->remeberPassword()->click();
    EXPECT_EQ(session.isRemeberPassword(), !remember);
    EXPECT_EQ(screen->remeberPassword()->selectState(), !remember);
    // Auto-login starts off in the new session, and one click turns it on both in the session and
    // in the button's state.
    EXPECT_FALSE(session.isAutoLogin());
    screen->loginAuto()->click();
    EXPECT_TRUE(session.isAutoLogin());
    EXPECT_TRUE(screen->loginAuto()->selectState());

    screen->forgetPassword()->click();
    screen->registerButton()->click();
    // The handler is cleared before the ASSERT, so a failure cannot leave a lambda that refers to
    // this local list behind for later tests.
    UrlOpener::setHandler({});
    ASSERT_EQ(opened.size(), 2);
    // Forget-password and register both open the same address, the official website URL.
    EXPECT_EQ(opened.at(0), opened.at(1));
    EXPECT_EQ(opened.at(0), QUrl(KoGeneralMethod::officialWebsiteUrl()));
}

TEST_F(LoginWindowTest, AvatarIsOutlinedWhileThePointerIsOverIt)
{
    KoBorderedButton *avatar = screen->loginView()->buttonIcon();
    // Enter and Leave are sent straight to the widget, so the test does not depend on where the
    // real cursor is.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(avatar, &enter);
    EXPECT_EQ(avatar->borderWidth(), 2);
    EXPECT_EQ(avatar->borderColor(), QColor(233, 79, 99));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(avatar, &leave);
    EXPECT_EQ(avatar->borderWidth(), 0);
}

TEST_F(LoginWindowTest, CodeLoginAnswersOnlyAfterTheStudentAskedForIt)
{
    const QJsonObject codeInfo{{"reply", 5}, {"channelId", "ch-9"}};
    // The delegate takes the window as its main window controller; release() leaves this fixture's
    // pointer null, so TearDown's reset does nothing.
    delegate->setMainWindowController(window.release());
    screen->scanQRCodeLogin();
    EXPECT_TRUE(screen->qrCodeView()->isVisible());
    EXPECT_TRUE(delegate->isQRCodeLoginRequested());
    // A reply-5 message carries a channel id, which the screen turns into the QR text: the website
    // URL + "/QRL&" + the channel id.
    delegate->loginModuleHandleSocketResponse(codeInfo);
    EXPECT_EQ(screen->qrCodeView()->QRCodeInfo(), KoGeneralMethod::officialWebsiteUrl() + "/QRL&ch-9");

    // Back in normal login the delegate is no longer waiting for a code login, so a reply-6
    // message with a token is ignored: no main window opens and the token stays empty.
    screen->backToNormalLogin();
    EXPECT_FALSE(delegate->isQRCodeLoginRequested());
    delegate->loginModuleHandleSocketResponse(QJsonObject{{"reply", 6}, {"token", "planted"}});
    EXPECT_EQ(mainWindowsOpened, 0);
    EXPECT_TRUE(UserManager::sharedManager().token().isEmpty());
}

TEST(QRCodeImageTest, CodeIsDrawnInBlackAndWhiteModulesFilledToTheSide)
{
    // 200 is asked for; the check allows one pixel either way on the width, but the image must be
    // square.
    const QImage code = KoQRCodeView::creatQRCodeWith(QStringLiteral("http://127.0.0.1/site/QRL&ch-9"), 200);
    ASSERT_FALSE(code.isNull());
    EXPECT_NEAR(code.width(), 200, 1);
    EXPECT_EQ(code.width(), code.height());
    EXPECT_EQ(code.format(), QImage::Format_Grayscale8);
    // The finder pattern's dark corner, and no grey from smoothing anywhere.
    EXPECT_EQ(qGray(code.pixel(0, 0)), 0);
    for (int y = 0; y < code.height(); ++y) {
        for (int x = 0; x < code.width(); ++x) {
            const int gray = qGray(code.pixel(x, y));
            ASSERT_TRUE(gray == 0 || gray == 255) << x << "," << y;
        }
    }
}
