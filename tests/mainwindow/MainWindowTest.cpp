/*
 * Exercises the main screen controller, its top bar and its menu. The tests cover how page
 * requests (JSON strings with a requesttype) map to controller actions, the loading page giving
 * way to the web page, navigation away from the page, the sign-out and kicked-out flows, drop
 * mode, and the bar's hover and click handling. RecordingMainViewController overrides the action
 * hooks to append a label to actions instead of acting. It also records every page-function script
 * before passing it on to the base, so a test can compare whole lists. SignOutRecorder adds logOut
 * to that record while still running the real sign-out. openRevealed opens a screen through the
 * fixture and waits until its top bar exists, so the tests start with the page already shown.
 */
#include "MainScreenFixture.h"
#include "PageScripts.h"

#include "ui/KoMenuManager.h"
#include "foundation/UrlOpener.h"
#include "classroom/KQLivingClassRoom.h"
#include "home/CourseListPage.h"
#include "home/KoMainNaviView.h"
#include "home/KoNaviMenuViewController.h"
#include "home/KoWKWebView.h"
#include "ui/KoWebViewBack.h"
#include "ui/KoBGColorButton.h"
#include "ui/KoHoverButton.h"
#include "ui/KoLabel.h"
#include "ui/KoLogoImageView.h"
#include "ui/KoPopover.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// A main screen that records what the page's requests ask for and the page
// functions it calls, instead of opening windows or fetching lessons.
class RecordingMainViewController : public MainViewController
{
public:
    // Labels of the hooks called, in call order; tests clear it or compare it whole.
    QStringList actions;
    // Every script sent to evaluatePageFunction, in call order.
    QStringList scripts;

    // Counts navBan(false) calls; the tests expect one for each closed window.
    int navBans() const { return int(scripts.count(QStringLiteral("navBan(false)"))); }

    void evaluatePageFunction(const QString &script) override
    {
        scripts.append(script);
        // The base still runs the script, so the page really gets the call; only the record is
        // added.
        MainViewController::evaluatePageFunction(script);
    }
    void upLoadFile(const std::optional<QStringList> &) override { actions.append("upload"); }
    void downloadFile(const QString &url) override { actions.append("download " + url); }
    void addCourseView() override { actions.append("drop on"); }
    void removeCourseView() override { actions.append("drop off"); }
    void changeHeaderIcon() override { actions.append("header icon"); }
    void feedbackAction() override { actions.append("feedback"); }
    void aboutUsAction() override { actions.append("about"); }
    void deviceTestAction() override { actions.append("device test"); }
    // Records both the course uuid and the subject, so the request-2 case shows that both were
    // read from the nested data.
    void getLivingClassInfoWith(const CourseModel &course) override
    {
        actions.append("enter " + course.courseUuid + " " + course.value.subject);
    }
};

// Records its own actions but signs out and asks the way the screen does.
class SignOutRecorder : public RecordingMainViewController
{
public:
    void logOut() override
    {
        actions.append("log out");
        // The base logOut runs after the label is recorded, so the login window and the window
        // closing still happen.
        MainViewController::logOut();
    }
};

class MainWindowTest : public MainScreenFixture
{
protected:
    // Defaults to the recorder; MainViewController gives the unrecorded screen, and
    // SignOutRecorder a real sign-out.
    template<class Controller = RecordingMainViewController>
    Controller *openRevealed()
    {
        auto *screen = openMainScreen(new Controller);
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value; the screen is returned even after a timeout.
        EXPECT_TRUE(waitUntil([screen] { return screen->hasNaviView(); }, kWebTimeoutMs));
        return screen;
    }
};

} // namespace

TEST_F(MainWindowTest, RequestsOfThePageMapToTheirActions)
{
    // No wait for the page here: resolveJsData is called directly.
    auto *screen = openMainScreen(new RecordingMainViewController);
    struct Case
    {
        const char *body;
        QStringList actions;
    };
    // Bodies that are null, empty, not JSON, an array or of an unknown type call nothing and show
    // no toast. The string "24" counts the same as the number 24.
    const QList<Case> cases = {
        {"null", {}},
        {"{}", {}},
        {"not json", {}},
        {"[2]", {}},
        {R"({"requesttype":99})", {}},
        {R"({"requesttype":24})", {"about"}},
        {R"({"requesttype":"24"})", {"about"}},
        {R"({"requesttype":11})", {"device test"}},
        {R"({"requesttype":16})", {"feedback"}},
        {R"({"requesttype":12})", {"upload"}},
        {R"({"requesttype":26})", {"drop on"}},
        {R"({"requesttype":27})", {"drop off"}},
        {R"({"requesttype":25})", {"header icon"}},
        {R"({"requesttype":31,"data":{"url":"http://files/a b.pdf"}})", {"download http://files/a b.pdf"}},
        {R"({"requesttype":2,"data":{"courseUuid":"c-1","value":{"subject":"数学"}}})", {"enter c-1 数学"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        screen->actions.clear();
        // Called directly, as the page's message would call it.
        screen->resolveJsData(QString::fromUtf8(c.body));
        EXPECT_EQ(screen->actions, c.actions);
    }
    EXPECT_TRUE(toasts(screen->view()).isEmpty());

    screen->actions.clear();
    // Unlike the malformed bodies above, an empty string shows the page-data error toast, and
    // still calls nothing.
    screen->resolveJsData(QString());
    EXPECT_EQ(toasts(screen->view()), QStringList{"网页返回数据异常"});
    EXPECT_TRUE(screen->actions.isEmpty());
}

TEST_F(MainWindowTest, LoadingPageGivesWayToThePageAndTopBarAfterTheFirstLoad)
{
    // The token holds a space, & and +, so the query check shows they are encoded and come back
    // whole after decoding instead of splitting into another item.
    UserManager::sharedManager().setToken(QStringLiteral("a b&token=x+1"));
    UserManager::sharedManager().setIsFirst(true);
    auto *screen = new RecordingMainViewController;
    openMainScreen(screen);
    // Set after opening: the page must finish loading and then wait this long before the bar
    // appears, which the check right after loadFinished relies on.
    screen->setRevealDelayMs(300);

    KoBaseWindow *window = mainWindow->window();
    // The minimum size is the main size, and the window can be maximised beyond it.
    EXPECT_EQ(window->minimumSize(), QSize(AppDelegate::kMainWidth, AppDelegate::kMainHeight));
    EXPECT_GT(window->maximumWidth(), AppDelegate::kMainWidth);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    const QUrlQuery query(screen->pageAddress());
    // The page address carries token, isFirst and device in its query.
    EXPECT_EQ(screen->pageAddress().path(), kPagePath);
    EXPECT_EQ(query.queryItemValue("token", QUrl::FullyDecoded), "a b&token=x+1");
    EXPECT_EQ(query.queryItemValue("isFirst"), "true");
    EXPECT_EQ(query.queryItemValue("device"), "mac");

    KoWKWebView *page = screen->webView();
    EXPECT_FALSE(page->isVisible());
    ASSERT_NE(screen->webViewBack(), nullptr);
    EXPECT_TRUE(screen->webViewBack()->isVisible());
    EXPECT_EQ(screen->webViewBack()->page()->requestedUrl(), QUrl("qrc:/pages/loading.html"));
    // The loading page sits where the web page will go: below the 75-high bar, 1069x540.
    EXPECT_EQ(screen->webViewBack()->geometry(), QRect(0, 75, 1069, 540));

    QSignalSpy loaded(page->page(), &QWebEnginePage::loadFinished);
    // The spy records from this point, so the first loadFinished it sees is the page's first load.
    ASSERT_TRUE(loaded.wait(kWebTimeoutMs));
    EXPECT_EQ(page->url(), screen->pageAddress());
    EXPECT_FALSE(screen->hasNaviView()) << "the page shows only after the delay";
    ASSERT_TRUE(waitUntil([screen] { return screen->hasNaviView(); }));
    EXPECT_TRUE(page->isVisible());
    // After the reveal the loading page is gone (its pointer reads null), and the bar is 75 high
    // at the top.
    EXPECT_EQ(screen->webViewBack(), nullptr);
    EXPECT_EQ(screen->naviView()->geometry(), QRect(0, 0, 1069, 75));
    EXPECT_EQ(page->geometry(), QRect(0, 75, 1069, 540));
    window->resize(1300, 700);
    // Resizing to 1300x700 stretches the page to fill the space below the bar: 700 - 75 = 625
    // high.
    EXPECT_EQ(page->geometry(), QRect(0, 75, 1300, 625));

    // A reload keeps the page and the bar; the menu gets the upload block,
    // which opens the upload and shows the page's coursewares.
    KoMainNaviView *bar = screen->naviView();
    screen->reloadPage();
    ASSERT_TRUE(loaded.wait(kWebTimeoutMs));
    // Waits past the 300 ms reveal delay, so a bar or loading page created again by the reload
    // would show up here.
    QTest::qWait(400);
    EXPECT_EQ(screen->naviView(), bar);
    EXPECT_EQ(screen->webViewBack(), nullptr);
    ASSERT_TRUE(KoMenuManager::sharedManager().upLoadFileBlock());
    // The menu's upload block both records "upload" and asks the page for goCourseware().
    KoMenuManager::sharedManager().upLoadFileBlock()();
    EXPECT_EQ(screen->actions, QStringList{"upload"});
    EXPECT_TRUE(screen->scripts.contains("goCourseware()"));
}

TEST_F(MainWindowTest, AFirstLoadThatGetsNoAnswerStartsAgainBehindTheLoadingPage)
{
    // The first request for the page is held, so the first load gets no answer.
    pages.holdRequests(kPagePath, 1);
    auto *screen = new RecordingMainViewController;
    openMainScreen(screen);

    // The held request costs one stall. On a busy machine the engine can take
    // longer than a stall to show the answer to the next request, even after
    // it has arrived, and that view is then replaced by a third: the wait
    // allows for every stall the screen may take, and a page load after them.
    const int stallsMs = (MainViewController::kCourseListLoads - 1) * MainViewController::kCourseListStallMs;
    ASSERT_TRUE(waitUntil([screen] { return screen->hasNaviView(); }, stallsMs + kWebTimeoutMs))
        << "the loading page stayed; requests for the page: " << pages.count(kPagePath);
    // At least two requests: the held one and the retry.
    EXPECT_GE(pages.count(kPagePath), 2);
    EXPECT_EQ(screen->webViewBack(), nullptr);
    ASSERT_TRUE(screen->webView()->isVisible());
    QString text;
    // The page text is polled until it reads the served body; the last text read is kept to print
    // on failure.
    ASSERT_TRUE(waitUntil([&] {
        text = pageText(screen->webView()->page());
        return text == "course list";
    })) << text.toStdString();
}

TEST_F(MainWindowTest, TheTrustedPageReachesTheScreenAndForeignAddressesGoToTheBrowser)
{
    // A second server stands in for another site; its request count shows whether the page ever
    // went there.
    RouteServer foreign;
    foreign.setPage("/x", "<html>elsewhere</html>");
    QList<QUrl> opened;
    UrlOpener::setHandler([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    auto *screen = openRevealed();
    CourseListPage *page = screen->webView()->coursePage();
    // Posts a message the way the page's own script does; request 16 must reach the screen as
    // feedback.
    page->runJavaScript(R"(window.webkit.messageHandlers.sendData.postMessage('{"requesttype":16}'))");
    EXPECT_TRUE(waitUntil([screen] { return screen->actions == QStringList{"feedback"}; }));

    // Only after the student's input (see the page-bridge test for real clicks).
    const QUrl elsewhere = foreign.baseUrl().resolved(QUrl("/x"));
    const QString leave = QStringLiteral("location.href = '%1'").arg(elsewhere.toString());
    page->runJavaScript(leave);
    // Without a user gesture, the navigation is neither followed nor handed to the opener within
    // 300 ms.
    QTest::qWait(300);
    EXPECT_TRUE(opened.isEmpty());
    // Marks the page as having had input, after which the same navigation goes to the opener
    // instead of loading in the page.
    page->noteUserGesture();
    page->runJavaScript(leave);
    EXPECT_TRUE(waitUntil([&] { return opened == QList<QUrl>{elsewhere}; }));
    // The page stays at its own address, and the other server never gets a request.
    EXPECT_EQ(page->url(), screen->pageAddress());
    EXPECT_EQ(foreign.count("/x"), 0);
    UrlOpener::setHandler({});
}

TEST_F(MainWindowTest, EveryWindowCloseSendsOneNavBanAndTheClassroomCloseBringsTheMainWindowBack)
{
    auto *screen = openRevealed();
    // Cleared so only the scripts from these closes are counted.
    screen->scripts.clear();

    // Menu index 2 opens the sign-out question; closing that notice sends one navBan.
    screen->naviMenuClickIndex(2);
    ASSERT_EQ(openNotices().size(), 1);
    EXPECT_EQ(screen->navBans(), 0);
    openNotices().first()->closeWindowAction();
    EXPECT_EQ(screen->navBans(), 1);

    // A lesson: the main window closes, the classroom opens and closes.
    mainWindow->close();
    EXPECT_EQ(screen->navBans(), 2);
    auto *classRoom = new KQLivingClassRoom;
    int reloads = 0;
    classRoom->setReLoadMainWebviewBlock([&reloads] { ++reloads; });
    // Entering the classroom hides the main window.
    delegate->enterClassRoomWithViewController(classRoom);
    EXPECT_FALSE(mainWindow->window()->isVisible());
    // Closing the classroom runs its reload block once, shows the main window again and sends the
    // third navBan. The script count of 3 shows nothing else was evaluated.
    classRoom->closeClassRoom();
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(mainWindow->window()->isVisible());
    EXPECT_EQ(screen->navBans(), 3);
    EXPECT_EQ(screen->scripts.size(), 3);
}

TEST_F(MainWindowTest, SignOutDetachesThePageClearsAutoLoginAndClosesTheWindowBeforeTheLoginWindowOpens)
{
    // SignOutRecorder so the real logOut runs.
    auto *screen = openRevealed<SignOutRecorder>();
    UserManager::sharedManager().setIsAutoLogin(true);
    QPointer<CourseListPage> page = screen->webView()->coursePage();
    bool detached = false, autoLogin = true, mainVisible = true;
    // Runs when the login window opens and captures the state at that moment: the page's script
    // handler must already be removed, auto-login cleared and the main window hidden. page is a
    // QPointer, so the check reads null instead of a dead object if the page is gone.
    onLoginWindow = [&] {
        detached = page && page->isScriptMessageHandlerRemoved();
        autoLogin = UserManager::sharedManager().isAutoLogin();
        mainVisible = mainWindow && mainWindow->window()->isVisible();
    };
    // Request 14 signs out directly, with no question, and empties the token.
    screen->resolveJsData(R"({"requesttype":14})");
    EXPECT_EQ(loginWindows, 1) << "request 14 signs out without asking";
    EXPECT_TRUE(detached);
    EXPECT_FALSE(autoLogin);
    EXPECT_FALSE(mainVisible);
    EXPECT_TRUE(UserManager::sharedManager().token().isEmpty());
}

TEST_F(MainWindowTest, TheSignOutQuestionSignsOutOnlyThroughItsFirstButton)
{
    auto *screen = openRevealed<SignOutRecorder>();
    struct Case
    {
        int tag; // 0: the close button
        bool signsOut;
    };
    // Tag 2 presses the second button, tag 0 the close button and tag 1 the first button; only tag
    // 1 signs out. Buttons are indexed at tag - 1.
    for (const Case c : {Case{2, false}, Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.tag);
        screen->naviMenuClickIndex(2);
        ASSERT_EQ(openNotices().size(), 1);
        KoTipsViewController *question = openNotices().first();
        EXPECT_EQ(question->tipTitleL()->stringValue(), "退出登录");
        EXPECT_EQ(question->infoTextL()->stringValue(), "确定退出当前账号么？");
        ASSERT_EQ(question->buttons().size(), 2);
        EXPECT_EQ(question->buttons().at(0)->attributedTitle()->text, "确定");
        EXPECT_EQ(question->buttons().at(1)->attributedTitle()->text, "取消");
        EXPECT_TRUE(question->hasCloseButton());
        if (c.tag == 0)
            question->closeWindowAction();
        else
            question->btnClick(question->buttons().at(c.tag - 1));
        // Deferred deletes are flushed so the closed notice is really gone before openNotices() is
        // checked, and the next case opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(loginWindows, c.signsOut ? 1 : 0);
        EXPECT_TRUE(openNotices().isEmpty());
    }
}

TEST_F(MainWindowTest, InDropModeClicksReachThePageAndDragsReachTheDropTarget)
{
    // The plain controller, so the real drop-mode hooks run.
    auto *screen = openRevealed<MainViewController>();
    QWidget *window = screen->view()->window();
    // The page's centre in window coordinates, the one point where both clicks and drags are
    // tried.
    const QPoint onPage = screen->webView()->mapTo(window, screen->webView()->rect().center());
    auto reachesPage = [&] {
        QWidget *under = window->childAt(onPage);
        return under && (under == screen->webView() || screen->webView()->isAncestorOf(under));
    };
    // Before drop mode, nothing takes a drag at that point.
    EXPECT_EQ(dragReceiver(window, onPage), nullptr) << "the page accepts no dragged files";

    // Request 26 turns drop mode on: the view takes drags there while childAt still finds the
    // page, so clicks still reach it. A reload keeps that.
    screen->resolveJsData(QStringLiteral(R"({"requesttype":26})"));
    EXPECT_TRUE(reachesPage());
    EXPECT_EQ(dragReceiver(window, onPage), screen->view());
    screen->reloadPage();
    EXPECT_TRUE(reachesPage());

    // Request 27 turns drop mode off again; clicks still reach the page.
    screen->resolveJsData(QStringLiteral(R"({"requesttype":27})"));
    EXPECT_TRUE(reachesPage());
    EXPECT_EQ(dragReceiver(window, onPage), nullptr);
}

TEST_F(MainWindowTest, TheKickedOutNoticeShowsOverTheClassroomAndOnlySignsOut)
{
    auto *screen = openRevealed<SignOutRecorder>();
    // Entering a living room, even with empty models, creates the classroom window controller.
    screen->enterLivingRoomWith(CourseModel(), KoClassAgoraUidList(), KQLivingClassInfo());
    ASSERT_NE(delegate->classRoomWindowController(), nullptr);
    KoBaseWindow *classRoomWindow = delegate->classRoomWindowController()->window();

    // Shows a notice with a single button and no close button. It is modal over the classroom
    // window, which is both its presenter and its transient parent.
    delegate->kickedOut();
    ASSERT_EQ(openNotices().size(), 1);
    KoTipsViewController *notice = openNotices().first();
    EXPECT_EQ(notice->tipTitleL()->stringValue(), "账号异常");
    EXPECT_EQ(notice->infoTextL()->stringValue(), "您的账号已在别处登录");
    ASSERT_EQ(notice->buttons().size(), 1);
    EXPECT_EQ(notice->buttons().first()->attributedTitle()->text, "重新登录");
    EXPECT_FALSE(notice->hasCloseButton());
    auto *modal = qobject_cast<KoModalWindow *>(notice->view()->window());
    EXPECT_EQ(modal->presenterWindow(), classRoomWindow);
    EXPECT_EQ(modal->windowHandle()->transientParent(), classRoomWindow->windowHandle());

    // Its one button only logs out: actions holds just "log out", the login window opens, the
    // classroom controller is cleared and the main window is not shown.
    notice->btnClick(notice->buttons().first());
    EXPECT_EQ(screen->actions, QStringList{"log out"});
    EXPECT_EQ(loginWindows, 1);
    EXPECT_EQ(delegate->classRoomWindowController(), nullptr);
    EXPECT_FALSE(mainWindow && mainWindow->window()->isVisible());
}

TEST_F(MainWindowTest, TopBarButtonsSitRightToLeftAndFollowTheMouse)
{
    // Built alone, without a screen, so layout and hover are checked on the bar by itself.
    std::unique_ptr<KoMainNaviView> bar(create<KoMainNaviView>());
    bar->resize(1069, 75);
    bar->show();
    EXPECT_EQ(bar->logoView()->geometry(), QRect(0, 0, 172, 75));
    // Four 30-wide buttons at 45 steps: 3 x 45 + 30 = 165 wide, ending at x 1054, 15 from the
    // right edge.
    EXPECT_EQ(bar->buttonView()->geometry(), QRect(889, 23, 165, 30));
    EXPECT_EQ(bar->cuteIconView()->geometry(), QRect(844, 23, 30, 30));
    ASSERT_EQ(bar->buttons().size(), 4);
    const QStringList names = {"naviRefresh", "naviMenu", "naviHelp", "naviTopic"};
    for (int tag = 0; tag < 4; ++tag) {
        SCOPED_TRACE(tag);
        KoHoverButton *button = bar->buttons().at(tag);
        EXPECT_EQ(button->tag(), tag);
        // Tag 0 is the rightmost: x = 135 - tag x 45, giving 135, 90, 45 and 0.
        EXPECT_EQ(button->geometry(), QRect(135 - tag * 45, 0, 30, 30));
        EXPECT_FALSE(button->normalImage().isNull());
        EXPECT_FALSE(button->hoverImage().isNull());
        EXPECT_FALSE(button->alternateImage().isNull());
    }

    // cacheKey identifies the image, so the test can tell which of the button's images is shown
    // without comparing pixels.
    auto imageOf = [](KoHoverButton *button) { return button->image().cacheKey(); };
    for (int over = 0; over < 4; ++over) {
        SCOPED_TRACE(over);
        // The pointer over a button reaches that button, not the bar.
        const QPointF point(15, 15);
        // (15,15) is in the button's own coordinates, the centre of a 30x30 button; only that
        // button should show its hover image.
        QMouseEvent move(QEvent::MouseMove, point, point, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar->buttons().at(over), &move);
        for (int tag = 0; tag < 4; ++tag) {
            KoHoverButton *button = bar->buttons().at(tag);
            EXPECT_EQ(imageOf(button), tag == over ? button->hoverImage().cacheKey() : button->normalImage().cacheKey());
        }
    }
    // (500,30) on the bar lies between the logo and the buttons, so every button goes back to
    // normal.
    const QPointF between(500, 30);
    QMouseEvent move(QEvent::MouseMove, between, between, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar.get(), &move);
    for (KoHoverButton *button : bar->buttons())
        EXPECT_EQ(imageOf(button), button->normalImage().cacheKey());
    // The same move sent to button 3 lands at (500,30) in its own coordinates; then a Leave on the
    // bar must leave every button normal.
    QCoreApplication::sendEvent(bar->buttons().at(3), &move);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar.get(), &leave);
    for (KoHoverButton *button : bar->buttons())
        EXPECT_EQ(imageOf(button), button->normalImage().cacheKey());

    // Clicks reach a delegate only while it lives.
    struct Delegate : QObject, KoMainNaviViewDelegate
    {
        QList<int> tags;
        void mainNaviView(KoMainNaviView *, KoBaseButton *button) override { tags.append(button->tag()); }
    };
    // The delegate is also a QObject. Once it is deleted, the bar's delegate() must read null, and
    // the second click must reach nothing.
    auto delegate = std::make_unique<Delegate>();
    bar->setDelegate(delegate.get());
    bar->buttons().at(2)->click();
    EXPECT_EQ(delegate->tags, QList<int>{2});
    delegate.reset();
    bar->buttons().at(2)->click();
    EXPECT_EQ(bar->delegate(), nullptr);
}

TEST_F(MainWindowTest, TopBarButtonsRefreshOpenTheMenuCallHelpAndAnnounceTheTopic)
{
    auto *screen = openRevealed();
    QList<KoHoverButton *> buttons = screen->naviView()->buttons();

    // Refresh is seen as a new load starting on the page.
    QSignalSpy started(screen->webView()->page(), &QWebEnginePage::loadStarted);
    buttons.at(KoMainNaviView::Refresh)->click();
    EXPECT_TRUE(started.wait(kWebTimeoutMs));

    buttons.at(KoMainNaviView::Help)->click();
    // Help evaluates help() and nothing else.
    EXPECT_EQ(screen->scripts, QStringList{"help()"});

    buttons.at(KoMainNaviView::Topic)->click();
    // Topic only shows a toast.
    EXPECT_EQ(toasts(screen->view()), QStringList{"敬请期待！"});

    buttons.at(KoMainNaviView::Menu)->click();
    KoPopover *popover = nullptr;
    // The popover is found among the visible top-level widgets; if several match, the last one
    // wins.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<KoPopover *>(window); candidate && candidate->isVisible())
            popover = candidate;
    ASSERT_NE(popover, nullptr);
    auto *menu = qobject_cast<KoNaviMenuViewController *>(popover->contentViewController());
    ASSERT_NE(menu, nullptr);
    // The popover's top must be at or below the Menu button's bottom in global coordinates, with
    // one pixel of leeway.
    EXPECT_GE(popover->geometry().top(), buttons.at(1)->mapToGlobal(QPoint(0, 30)).y() - 1) << "below the button";

    // Each row reports its index to the screen and closes the popover.
    menu->rows().at(1)->click();
    // Row 1 reaches the screen as "about" and hides the popover.
    EXPECT_EQ(screen->actions, QStringList{"about"});
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(MainWindowTest, MenuRowsAndTheirActions)
{
    // Built directly with a background colour, outside any popover.
    std::unique_ptr<KoNaviMenuViewController> menu(
        KoBasePopoverViewController::PopoverViewControllerWith<KoNaviMenuViewController>(QColor(73, 66, 67)));
    QList<int> clicked;
    menu->setClickMenuItemBlock([&clicked](int index) { clicked.append(index); });
    // Three 40-high rows stacked in 150x120: row i sits at y = 40 x i.
    EXPECT_EQ(menu->view()->size(), QSize(150, 120));
    const QStringList titles = {"意见反馈", "关于我们", "退出登录"};
    ASSERT_EQ(menu->rows().size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        KoBGColorButton *row = menu->rows().at(i);
        EXPECT_EQ(row->tag(), i);
        EXPECT_EQ(row->geometry(), QRect(0, i * 40, 150, 40));
        ASSERT_TRUE(row->attributedTitle());
        EXPECT_EQ(row->attributedTitle()->text, titles.at(i));
        // Each click reports the row's tag, which equals its index.
        row->click();
    }
    EXPECT_EQ(clicked, (QList<int>{0, 1, 2}));

    // The row under the mouse is highlighted; leaving the menu clears it.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(menu->rows().at(1), &enter);
    // The hovered row takes a lighter colour, and the others stay transparent (alpha 0).
    EXPECT_EQ(menu->rows().at(1)->backgroundColor(), QColor(109, 104, 105));
    EXPECT_EQ(menu->rows().at(0)->backgroundColor().alpha(), 0);
    QEvent leave(QEvent::Leave);
    // A Leave on the whole menu view clears the hover.
    QCoreApplication::sendEvent(menu->view(), &leave);
    EXPECT_EQ(menu->rows().at(1)->backgroundColor().alpha(), 0);

    // Indexes 0 and 1 on the screen map to feedback and about.
    auto *screen = openMainScreen(new RecordingMainViewController);
    screen->naviMenuClickIndex(0);
    screen->naviMenuClickIndex(1);
    EXPECT_EQ(screen->actions, (QStringList{"feedback", "about"}));
}
