/*
 * Runs the main screen: a loading view shows while the course list loads in a web view, a
 * single-shot timer reloads the list in a new view when the first load stalls, and a finished load
 * is revealed together with the top bar after a delay. Requests the page posts are parsed in
 * resolveJsData and handed to the uploader, the lesson entry, sign-out or a side window, and the
 * controller calls page functions back through evaluatePageFunction. Window-close events bring the
 * main window back after a classroom closes, unless a sign-out has set m_signingOut. Dialogs go
 * over the classroom window while one is visible.
 */
#include "home/MainViewController.h"

#include "devicetest/KoDeviceViewController.h"

#include "VantikoConfig.h"
#include "ui/KoMenuManager.h"
#include "foundation/UrlOpener.h"
#include "classroom/KQLivingClassRoom.h"
#include "home/CourseListPage.h"
#include "home/CourseListRequest.h"
#include "home/KoMainNaviView.h"
#include "home/KoNaviMenuViewController.h"
#include "home/KoWKWebView.h"
#include "session/UserManager.h"
#include "ui/BackgroundColor.h"
#include "ui/ColorCustom.h"
#include "ui/KoBaseWindow.h"
#include "ui/KoHoverButton.h"
#include "ui/KoModalWindow.h"
#include "ui/KoPopover.h"
#include "ui/KoTipsViewController.h"
#include "ui/KoWebViewBack.h"
#include "ui/WindowEvents.h"

#include <QEvent>
#include <QTimer>

namespace {

const QUrl kLoadingPage(QStringLiteral("qrc:/pages/loading.html"));

// A function-local static read from the configuration on first use and shared by every main
// screen; setPageBaseUrl overwrites it, so only screens loaded afterwards see the change.
QUrl &configuredPageBaseUrl()
{
    static QUrl url(QString::fromUtf8(VantikoConfig::kPageBaseUrl));
    return url;
}

// Both factories are process-wide and empty until set; an empty one makes its action do nothing.
MainViewController::ViewControllerFactory &feedbackFactory()
{
    static MainViewController::ViewControllerFactory factory;
    return factory;
}

MainViewController::ViewControllerFactory &aboutFactory()
{
    static MainViewController::ViewControllerFactory factory;
    return factory;
}

} // namespace

MainViewController::MainViewController(QObject *parent)
    : KoBaseViewController(parent)
{
    LessonEntry::Host host;
    // These lambdas capture this; the entry is a child of this controller and is deleted with it.
    host.showToast = [this](const QString &text) { showHudInformationWithText(text); };
    host.makeClassRoom = [this] { return makeClassRoom(); };
    host.reloadCourseList = [this] { reloadPage(); };
    // Closes the top-level window only when the view sits inside one; a top-level view is left
    // open.
    host.closeMainWindow = [this] {
        if (QWidget *main = view()->window(); main != view())
            main->close();
    };
    m_lessonEntry = new LessonEntry(std::move(host), this);
    // Single-shot, and each start restarts the count, so it fires only after 20000 ms with no load
    // progress.
    m_courseListStall.setSingleShot(true);
    m_courseListStall.setInterval(kCourseListStallMs);
    connect(&m_courseListStall, &QTimer::timeout, this, &MainViewController::courseListStalled);
}

MainViewController::~MainViewController()
{
    // Drops the lambda connection to the shared window events before this controller's members go.
    disconnect(&WindowEvents::instance(), nullptr, this, nullptr);
}

QUrl MainViewController::pageBaseUrl()
{
    return configuredPageBaseUrl();
}

void MainViewController::setPageBaseUrl(const QUrl &url)
{
    configuredPageBaseUrl() = url;
}

void MainViewController::loadView()
{
    KoBaseViewController::loadView();
    BackgroundColor::setBackgroundColor(view(), Qt::white);
    // The filter lays out the bar, the loading view and the page on each resize of the view.
    view()->installEventFilter(this);
}

void MainViewController::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
    registerNotifications();
    KoMenuManager::sharedManager().setAboutUsBlock(
        [self = QPointer(this)] {
            if (self)
                self->aboutUsAction();
        },
        this);
    initWebView();
    initCoursewareUploader();
}

void MainViewController::initCoursewareUploader()
{
    KoCoursewareUploader::Host host;
    host.rootView = view();
    // Read on each call: the page's geometry while a page view exists, else the whole view.
    host.pageArea = [this] { return m_webView ? QRectF(m_webView->geometry()) : QRectF(view()->rect()); };
    host.showToast = [this](const QString &text) { showHudInformationWithText(text); };
    // After an upload the page refreshes its courseware list through its getCourseware function.
    host.refreshCourseware = [this] { evaluatePageFunction(QStringLiteral("getCourseware()")); };
    m_uploader = std::make_unique<KoCoursewareUploader>(host);
}

void MainViewController::registerNotifications()
{
    connect(&WindowEvents::instance(), &WindowEvents::windowWillClose, this,
            [this](QWidget *window) { windowWillClose(window); });
}

void MainViewController::initWebView()
{
    m_webViewBack = new KoWebViewBack(view());
    m_webViewBack->load(kLoadingPage);

    const UserManager &session = UserManager::sharedManager();
    // Built once here; every later load, including one after a stall, uses this same address.
    m_pageAddress = CourseListRequest::pageAddress(pageBaseUrl(), session.token(), session.isFirst());
    loadCourseList();
}

void MainViewController::loadCourseList()
{
    // The earlier view and its page go with their connections. m_courseListLoads counts the views
    // made, the first included.
    delete m_webView;
    ++m_courseListLoads;
    // The base URL is passed as the view's trusted origin.
    m_webView = new KoWKWebView(pageBaseUrl(), view());
    m_webView->hide();
    CourseListPage *page = m_webView->coursePage();
    // Only script messages under kJsMethod reach resolveJsData; others are dropped.
    connect(page, &CourseListPage::scriptMessageReceived, this, [this](const QString &name, const QString &body) {
        if (name == QLatin1String(kJsMethod))
            resolveJsData(body);
    });
    connect(page, &CourseListPage::externalNavigationRequested, this, [](const QUrl &url) { UrlOpener::open(url); });
    // Both the start and every progress step restart the stall timer.
    connect(page, &QWebEnginePage::loadStarted, this, &MainViewController::watchCourseListProgress);
    connect(page, &QWebEnginePage::loadProgress, this, &MainViewController::watchCourseListProgress);
    // A failed load stops the watch and leaves the loading page in place; a successful one marks
    // the list loaded, which ends all later watches, and schedules the reveal. Every later
    // successful load, such as a refresh, schedules a reveal again.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_courseListStall.stop();
        if (!ok)
            return;
        m_courseListLoaded = true;
        courseListDidFinishNavigation();
    });
    layoutViews();
    m_webView->load(m_pageAddress);
}

// The watch starts when the engine starts the load, not at load(): a busy
// engine can take many seconds to start, and starting it again would not help.
void MainViewController::watchCourseListProgress()
{
    // Worked counts: the first view makes m_courseListLoads 1 and is watched; a stall makes it 2,
    // still watched; a second stall makes it 3, which is not below 3, so the third view is never
    // replaced.
    if (!m_courseListLoaded && m_courseListLoads < kCourseListLoads)
        m_courseListStall.start();
}

// A request the server never answers, or a page that never commits, leaves
// the engine loading with no error. A new view makes a new request in a new
// page process.
void MainViewController::courseListStalled()
{
    qWarning("The course list made no progress for %d ms; it is loaded again.", m_courseListStall.interval());
    loadCourseList();
}

void MainViewController::courseListDidFinishNavigation()
{
    // 2000 ms unless setRevealDelayMs changed it; the single shot is bound to this controller, so
    // it is dropped if the controller goes first.
    QTimer::singleShot(m_revealDelayMs, this, [this] { revealCourseList(); });
}

void MainViewController::revealCourseList()
{
    // Called for its side effect: the top bar is built and laid out on the first reveal.
    naviView();
    m_webView->show();
    if (m_webViewBack) {
        m_webViewBack->hide();
        // Deleted later and cleared, so layoutViews stops placing it and later reveals skip it.
        m_webViewBack->deleteLater();
        m_webViewBack = nullptr;
    }
    setMenuAction();
}

void MainViewController::setMenuAction()
{
    KoMenuManager &menu = KoMenuManager::sharedManager();
    menu.createMenuAction(QStringLiteral("main"));
    menu.setUpMainMenu(QStringLiteral("main"));
    menu.setUpLoadFileBlock(
        [self = QPointer(this)] {
            if (!self)
                return;
            // The menu's upload runs with no paths and then switches the page to its courseware
            // view through goCourseware.
            self->upLoadFile({});
            self->evaluatePageFunction(QStringLiteral("goCourseware()"));
        },
        this);
}

KoMainNaviView *MainViewController::naviView()
{
    if (!m_naviView) {
        m_naviView = create<KoMainNaviView>(view());
        // The controller is the delegate, so the bar's button clicks come to mainNaviView.
        m_naviView->setDelegate(this);
        m_naviView->show();
        layoutViews();
    }
    return m_naviView;
}

void MainViewController::layoutViews()
{
    const int width = view()->width();
    // The page fills the view below the 75-high bar: a 600-high view gives a page at y 75 of
    // height 525, and a view lower than 75 gives height 0.
    const QRect pageFrame(0, kNaviHeight, width, std::max(0, view()->height() - kNaviHeight));
    if (m_naviView)
        m_naviView->setGeometry(0, 0, width, kNaviHeight);
    if (m_webViewBack)
        m_webViewBack->setGeometry(pageFrame);
    if (m_webView)
        m_webView->setGeometry(pageFrame);
}

bool MainViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of this controller's own view, once loaded, trigger a layout; every event still
    // goes on to the base filter.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutViews();
    return KoBaseViewController::eventFilter(watched, event);
}

void MainViewController::evaluatePageFunction(const QString &script)
{
    if (m_webView)
        m_webView->evaluateJavaScript(script);
}

void MainViewController::reloadPage()
{
    if (m_webView)
        m_webView->reload();
}

void MainViewController::resolveJsData(const QString &body)
{
    const CourseListRequest request = CourseListRequest::resolve(body);
    // Each request type maps to one action; None is ignored, and an empty body gets a notice.
    switch (request.type) {
    case CourseListRequest::EmptyBody:
        showHudInformationWithText(QStringLiteral("网页返回数据异常"));
        break;
    case CourseListRequest::UpLoadFile:
        upLoadFile({});
        break;
    case CourseListRequest::LogOut:
        logOut();
        break;
    case CourseListRequest::AddDropTarget:
        addCourseView();
        break;
    case CourseListRequest::RemoveDropTarget:
        removeCourseView();
        break;
    case CourseListRequest::ChangeHeaderIcon:
        changeHeaderIcon();
        break;
    case CourseListRequest::DownloadFile:
        // A missing url member hands the uploader an empty text.
        downloadFile(request.data.value(QStringLiteral("url")).toString());
        break;
    case CourseListRequest::EnterLesson:
        // The request's data object is mapped onto a course; the lesson entry ignores it while
        // another entry runs or a lesson is open.
        getLivingClassInfoWith(ModelMapper::fromJson<CourseModel>(request.data));
        break;
    case CourseListRequest::Feedback:
        feedbackAction();
        break;
    case CourseListRequest::AboutUs:
        aboutUsAction();
        break;
    case CourseListRequest::DeviceTest:
        deviceTestAction();
        break;
    case CourseListRequest::None:
        break;
    }
}

void MainViewController::windowWillClose(QWidget *window)
{
    auto *closing = qobject_cast<KoBaseWindow *>(window);
    // The main window comes back only when a classroom window closes and no sign-out is under way.
    if (closing && !m_signingOut && isViewLoaded()
        && qobject_cast<KQLivingClassRoom *>(closing->contentViewController())) {
        QWidget *main = view()->window();
        main->show();
        main->raise();
        main->activateWindow();
    }
    // Runs for every closing window, whatever its kind.
    evaluatePageFunction(QStringLiteral("navBan(false)"));
}

void MainViewController::tipsLogOut()
{
    auto *tips = KoTipsViewController::tipsViewConttrollerWithTitle(
        QStringLiteral("退出登录"), QStringLiteral("确定退出当前账号么？"), {QStringLiteral("确定"), QStringLiteral("取消")});
    tips->setClickButtonBlock([self = QPointer(this)](int tag) {
        // Only the button tagged 1 signs out; any other tag leaves the session.
        if (self && tag == 1)
            self->logOut();
    });
    KoModalWindow::presentViewControllerAsModalWindow(tips, dialogPresenter());
}

void MainViewController::logOut()
{
    // Set first so classroom windows closing during sign-out do not bring the main window back.
    m_signingOut = true;
    if (m_webView)
        m_webView->coursePage()->removeScriptMessageHandler();
    UserManager::sharedManager().setIsAutoLogin(false);
    // The window closes only when the view sits inside another widget's window.
    if (isViewLoaded() && view()->window() != view())
        view()->window()->close();
    emit loginOutRequested();
}

void MainViewController::userHasBeenKickedOut()
{
    auto *tips = KoTipsViewController::tipsViewConttrollerWithTitle(
        QStringLiteral("账号异常"), QStringLiteral("您的账号已在别处登录"), {QStringLiteral("重新登录")});
    // Without a close button the notice ends only through its button, and any tag signs out.
    tips->setHasCloseButton(false);
    tips->setClickButtonBlock([self = QPointer(this)](int) {
        if (self)
            self->logOut();
    });
    KoModalWindow::presentViewControllerAsModalWindow(tips, dialogPresenter());
}

QWidget *MainViewController::dialogPresenter()
{
    // The classroom's window is used only while a lesson is open, its view is loaded and its
    // window is visible.
    if (KQLivingClassRoom *classRoom = m_lessonEntry->openClassRoom(); classRoom && classRoom->isViewLoaded()) {
        if (QWidget *window = classRoom->view()->window(); window->isVisible())
            return window;
    }
    return view();
}

void MainViewController::mainNaviView(KoMainNaviView *, KoBaseButton *button)
{
    switch (button->tag()) {
    case KoMainNaviView::Refresh:
        reloadPage();
        break;
    case KoMainNaviView::Menu: {
        auto *menu = KoBasePopoverViewController::PopoverViewControllerWith<KoNaviMenuViewController>(
            ColorCustom::rgbColor(73, 66, 67));
        menu->setClickMenuItemBlock([self = QPointer(this)](int index) {
            if (self)
                self->naviMenuClickIndex(index);
        });
        auto *popover = new KoPopover(button->window());
        // The popover is parented to the button's window and deletes itself when closed.
        popover->setAttribute(Qt::WA_DeleteOnClose);
        popover->setContentViewController(menu);
        popover->showRelativeToRect(QRectF(button->rect()), button, Qt::BottomEdge);
        break;
    }
    case KoMainNaviView::Help:
        evaluatePageFunction(QStringLiteral("help()"));
        break;
    case KoMainNaviView::Topic:
        // The topic button only shows a notice.
        showHudInformationWithText(QStringLiteral("敬请期待！"));
        break;
    default:
        break;
    }
}

void MainViewController::naviMenuClickIndex(int index)
{
    // Index 0 opens feedback and 1 the about window; any other index, negative ones included, asks
    // to sign out.
    switch (index) {
    case 0:
        feedbackAction();
        break;
    case 1:
        aboutUsAction();
        break;
    default:
        tipsLogOut();
        break;
    }
}

void MainViewController::showUnavailableWindowNotice(const QString &name)
{
    auto *tips = KoTipsViewController::tipsViewConttrollerWithTitle(
        QString(), QStringLiteral("“%1”窗口尚未完成，敬请期待。").arg(name), {QStringLiteral("确定")});
    KoModalWindow::presentViewControllerAsModalWindow(tips, dialogPresenter());
}

void MainViewController::setFeedbackViewControllerFactory(ViewControllerFactory factory)
{
    feedbackFactory() = std::move(factory);
}

void MainViewController::setAboutViewControllerFactory(ViewControllerFactory factory)
{
    aboutFactory() = std::move(factory);
}

void MainViewController::presentSideWindow(const ViewControllerFactory &factory)
{
    if (!factory)
        return;
    // An empty factory, or one that returns null, shows nothing.
    if (KoBaseViewController *controller = factory())
        KoModalWindow::presentViewControllerAsModalWindow(controller, dialogPresenter());
}

void MainViewController::feedbackAction()
{
    presentSideWindow(feedbackFactory());
}

void MainViewController::aboutUsAction()
{
    presentSideWindow(aboutFactory());
}

void MainViewController::deviceTestAction()
{
    KoModalWindow::presentViewControllerAsModalWindow(new KoDeviceViewController, dialogPresenter());
}

void MainViewController::upLoadFile(const std::optional<QStringList> &paths)
{
    // Before viewDidLoad there is no uploader, so this and the forwards below do nothing.
    if (m_uploader)
        m_uploader->upLoadFile(paths);
}

void MainViewController::downloadFile(const QString &url)
{
    if (m_uploader)
        m_uploader->downloadFile(url);
}

void MainViewController::createProgressView(qint64 completedBytes, qint64 totalBytes)
{
    if (m_uploader)
        m_uploader->createProgressView(completedBytes, totalBytes);
}

void MainViewController::cancleUpload()
{
    if (m_uploader)
        m_uploader->cancleUpload();
}

void MainViewController::addCourseView()
{
    if (m_uploader)
        m_uploader->addDropTarget();
}

void MainViewController::removeCourseView()
{
    if (m_uploader)
        m_uploader->removeDropTarget();
}
// Does nothing; the page's request is accepted and dropped.
void MainViewController::changeHeaderIcon() {}

void MainViewController::getLivingClassInfoWith(const CourseModel &course)
{
    m_lessonEntry->getLivingClassInfoWith(course);
}

void MainViewController::getAgroaUidListWith(const CourseModel &course, const KQLivingClassInfo &livingClassInfo)
{
    m_lessonEntry->getAgroaUidListWith(course, livingClassInfo);
}

void MainViewController::enterLivingRoomWith(const CourseModel &course, const KoClassAgoraUidList &agroaUidList,
                                             const KQLivingClassInfo &livingClassInfo)
{
    m_lessonEntry->enterLivingRoomWith(course, agroaUidList, livingClassInfo);
}

KQLivingClassRoom *MainViewController::makeClassRoom()
{
    // Virtual so a subclass can supply its own classroom; the lesson entry reaches it through its
    // host's makeClassRoom.
    return new KQLivingClassRoom;
}
