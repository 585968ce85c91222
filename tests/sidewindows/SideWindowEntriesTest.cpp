/*
 * Checks every way the About and Feedback side windows are opened: the main screen's menu rows,
 * page requests 16 and 24, and the application menu. Each must open one new modal of the right
 * kind and size, and closing it must send exactly one navBan(false) to the page.
 * CountingMainViewController records page scripts instead of running them, which lets the test
 * count them. Further tests check the About page layout and its web-site link (through UrlOpener
 * with a capture handler), the terms page opened from the long layout, and that each window
 * controller builds its own content.
 */
#include "SideWindowsFixture.h"

#include "about/KoAboutUsViewController.h"
#include "about/KoAboutUsWindow.h"
#include "about/KoPermitViewController.h"
#include "about/KoAboutView.h"
#include "ui/KoMenuManager.h"
#include "feedback/KoFeedbackViewController.h"
#include "feedback/KoFeedbackWindowController.h"
#include "foundation/KoGeneralMethod.h"
#include "foundation/UrlOpener.h"
#include "login/KoLoginViewController.h"
#include "ui/KoBaseButton.h"
#include "ui/KoImageView.h"
#include "ui/KoLabel.h"
#include "ui/KoProgressHUD.h"
#include "ui/KoWebViewBack.h"

#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Counts the page functions the screen calls instead of running them.
class CountingMainViewController : public MainViewController
{
public:
    // Every script the screen sends to the page, in order; each case clears it so the counts cover
    // only that case.
    QStringList scripts;
    void evaluatePageFunction(const QString &script) override { scripts.append(script); }
    // Counts only the exact call navBan(false); any other script is recorded but ignored here.
    int navBans() const { return int(scripts.count(QStringLiteral("navBan(false)"))); }
};

class SideWindowEntries : public SideWindowsFixture
{
};

} // namespace

TEST_F(SideWindowEntries, EachEntryOpensOneNewWindowOfItsKindAndItsCloseSendsOneNavBan)
{
    auto *screen = openMainScreen(new CountingMainViewController);
    // Builds the screen's view up front so each entry acts on a screen that already exists.
    screen->view();
    enum Kind { About, Feedback };
    struct Case
    {
        const char *name;
        std::function<void()> open;
        Kind kind;
    };
    // Requests 24 and 16 arrive as a string and as a number, so both JSON forms of the request
    // type are covered.
    const QList<Case> cases = {
        {"menu row 0", [&] { screen->naviMenuClickIndex(0); }, Feedback},
        {"menu row 1", [&] { screen->naviMenuClickIndex(1); }, About},
        {"request 16", [&] { screen->resolveJsData(R"({"requesttype":16})"); }, Feedback},
        {"request 24", [&] { screen->resolveJsData(R"({"requesttype":"24"})"); }, About},
        {"application menu", [] { KoMenuManager::sharedManager().aboutU(); }, About},
    };
    // Ensures each case gets a fresh controller, and, once it is closed, that this pointer turns
    // null to show the controller was deleted.
    QPointer<KoBaseViewController> previous;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        screen->scripts.clear();
        c.open();
        const QList<KoBaseViewController *> open = openModalControllers();
        ASSERT_EQ(open.size(), 1);
        KoBaseViewController *controller = open.first();
        EXPECT_NE(controller, previous.data()) << "a new controller each time";
        if (c.kind == About)
            EXPECT_TRUE(qobject_cast<KoAboutUsViewController *>(controller));
        else
            EXPECT_TRUE(qobject_cast<KoFeedbackViewController *>(controller));
        EXPECT_TRUE(openNotices().isEmpty());
        QWidget *window = controller->view()->window();
        // About opens at 500x500 and Feedback at 600x400.
        EXPECT_EQ(window->size(), c.kind == About ? QSize(500, 500) : QSize(600, 400));
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // While the window is open, no navBan has been sent.
        EXPECT_EQ(screen->navBans(), 0);
        previous = controller;
        window->close();
        // Runs the pending deferred deletions so the controller is gone before the count and the
        // pointer are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(screen->navBans(), 1);
        EXPECT_TRUE(previous.isNull());
        EXPECT_TRUE(openModalControllers().isEmpty());
    }
}

TEST_F(SideWindowEntries, TheLoginWindowsAboutItemOpensAboutOverTheLoginScreen)
{
    QPointer<KoLoginViewController> login = create<KoLoginViewController>();
    login->view()->show();
    KoMenuManager::sharedManager().aboutU();
    const QList<KoBaseViewController *> open = openModalControllers();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(qobject_cast<KoAboutUsViewController *>(open.first()));
    auto *modal = qobject_cast<KoModalWindow *>(open.first()->view()->window());
    ASSERT_TRUE(modal);
    // The About window is presented over the login window that is showing, not over the main
    // screen.
    EXPECT_EQ(modal->presenterWindow(), login->view()->window());
    modal->close();
    // The login controller is created for this test alone, so the test deletes it after closing
    // the modal.
    delete login.data();
}

TEST(AboutWindow, ShowsTheVersionLineAndHandsTheWebAddressToTheOpener)
{
    // The version text is the version passed in, followed by a fixed build number in brackets.
    EXPECT_EQ(KoAboutView::versionText(QStringLiteral("2.1.0")), "Version 2.1.0 (20180820)");

    std::unique_ptr<KoAboutUsViewController> about(new KoAboutUsViewController);
    auto *page = qobject_cast<KoAboutView *>(about->view());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), QSize(500, 500));
    EXPECT_EQ(page->versionLabel()->stringValue(),
              QStringLiteral("Version %1 (20180820)").arg(KoGeneralMethod::getAppVersion()));

    // The column, top to bottom, centred in the 500-wide page.
    EXPECT_EQ(page->icon()->geometry(), QRect(190, 40, 120, 120));
    // Like the 120-wide icon, the 120-wide button sits at x 190, since (500 - 120) / 2 = 190.
    EXPECT_EQ(page->linkButton()->size(), QSize(120, 30));
    EXPECT_EQ(page->linkButton()->x(), 190);
    // The 100-wide QR image is centred at x 200 and starts 25 pixels below the button; bottom() +
    // 1 is the first row under the button.
    EXPECT_EQ(page->qrImageVIew()->geometry(), QRect(200, page->linkButton()->geometry().bottom() + 1 + 25, 100, 100));
    // The rights label ends at y 470, 30 pixels above the bottom of the 500-high page.
    EXPECT_EQ(page->rightsL()->geometry().bottom() + 1, 470);
    EXPECT_TRUE(page->rightsL()->stringValue().contains(QStringLiteral("2018")));
    EXPECT_FALSE(page->icon()->image().isNull());
    EXPECT_FALSE(page->qrImageVIew()->image().isNull());

    QList<QUrl> opened;
    // Records the address instead of opening a browser; the empty handler set afterwards restores
    // the normal behaviour.
    UrlOpener::setHandler([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    QTest::mouseClick(page->linkButton(), Qt::LeftButton);
    UrlOpener::setHandler({});
    EXPECT_EQ(opened, QList<QUrl>{QUrl(KoGeneralMethod::officialWebsiteUrl())});
    // The shown address is the configured one, cut to the button when longer.
    const QString shown = page->linkButton()->attributedTitle()->text;
    // U+2026 is the ellipsis, which is what a shortened address ends with.
    EXPECT_TRUE(shown == KoGeneralMethod::officialWebsiteUrl() || shown.endsWith(QChar(0x2026))) << shown.toStdString();
}

TEST(AboutWindow, TheLongLayoutsButtonsOpenTheWebSiteAndTheTermsPageWhichLoadsBehindASpinner)
{
    std::unique_ptr<KoAboutUsViewController> about(new KoAboutUsViewController);
    about->view()->show();
    // setUI builds the long, scrolling layout; the buttons are then found by their visible text.
    about->setUI();
    ASSERT_TRUE(about->scrollView());
    QPushButton *website = nullptr;
    QPushButton *terms = nullptr;
    for (QPushButton *button : about->view()->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("官网"))
            website = button;
        if (button->text() == QStringLiteral("许可"))
            terms = button;
    }
    ASSERT_TRUE(website && terms);

    QList<QUrl> opened;
    UrlOpener::setHandler([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    website->click();
    UrlOpener::setHandler({});
    EXPECT_EQ(opened, QList<QUrl>{QUrl(KoGeneralMethod::officialWebsiteUrl())});

    terms->click();
    QPointer<KoPermitViewController> permit;
    // The terms page opens in a new modal window, which is found by scanning the top-level
    // widgets.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *modal = qobject_cast<KoModalWindow *>(window))
            permit = qobject_cast<KoPermitViewController *>(modal->contentViewController());
    ASSERT_TRUE(permit);
    EXPECT_EQ(permit->view()->size(), QSize(500, 500));
    // The 80x30 button ends at x 480 and y 490, leaving 20 pixels to the right edge and 10 to the
    // bottom.
    EXPECT_EQ(permit->buttonCancle()->geometry(), QRect(400, 460, 80, 30));
    // The web view leaves 10 pixels on each side and ends at y 450, 10 pixels above the button.
    EXPECT_EQ(permit->webView()->geometry(), QRect(10, 10, 480, 440));
    ASSERT_TRUE(permit->HUD2());
    // The spinner shows while the terms page loads and hides once it has loaded, which the wait
    // below depends on.
    EXPECT_TRUE(permit->HUD2()->isShowing());
    ASSERT_TRUE(waitUntil([&] { return !permit->HUD2()->isShowing(); }, kWebTimeoutMs));
    EXPECT_EQ(permit->webView()->url(), KoPermitViewController::kTermsPage);
    EXPECT_FALSE(permit->webView()->title().isEmpty()) << "our own terms page";

    permit->buttonCancle()->click();
    // Closing defers the deletion; running it here lets the guarded pointer show that the terms
    // controller is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(permit.isNull());
}

// Each window controller creates its own content controller and gets no minimise button.
TEST(SideWindowControllers, MakeTheirContentAndOfferNoMinimiseButton)
{
    std::unique_ptr<KoAboutUsWindow> about(create<KoAboutUsWindow>(QRectF(0, 0, 500, 500), KoBaseWindow::DefaultStyle));
    EXPECT_TRUE(qobject_cast<KoAboutUsViewController *>(about->contentViewController()));
    EXPECT_FALSE(about->window()->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    std::unique_ptr<KoFeedbackWindowController> feedback(
        create<KoFeedbackWindowController>(QRectF(0, 0, 600, 400), KoBaseWindow::DefaultStyle));
    EXPECT_TRUE(qobject_cast<KoFeedbackViewController *>(feedback->contentViewController()));
    EXPECT_FALSE(feedback->window()->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}
