#pragma once

#include "courses/CourseModel.h"
#include "courses/KQLivingClassInfo.h"
#include "courses/KoClassAgoraUidList.h"
#include "home/KoCoursewareUploader.h"
#include "home/KoMainNaviView.h"
#include "home/KoMainNaviViewDelegate.h"
#include "home/KoWKWebView.h"
#include "home/LessonEntry.h"
#include "ui/KoBaseViewController.h"
#include "ui/KoWebViewBack.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class KQLivingClassRoom;

// The main screen: the course-list page under the top bar. Until the page has
// first finished loading (and 2 seconds after that) a loading page shows in
// its place. The page drives the application through its "sendData"
// requests; the application calls the page's functions back. It also enters a
// lesson from the page, signs out, and tells the student when the account was
// signed in elsewhere. A first load that stops making progress is started
// again in a new view, a few times, while the loading page stays up.
class MainViewController : public KoBaseViewController, public KoMainNaviViewDelegate
{
    Q_OBJECT

public:
    using ViewControllerFactory = std::function<KoBaseViewController *()>;

    static constexpr int kNaviHeight = 75;
    static constexpr int kRevealDelayMs = 2000;
    static constexpr int kCourseListStallMs = 20000;
    static constexpr int kCourseListLoads = 3;

    explicit MainViewController(QObject *parent = nullptr);
    ~MainViewController() override;

    // The course-list host (the configured one unless a test sets another);
    // read when a main screen loads.
    static QUrl pageBaseUrl();
    static void setPageBaseUrl(const QUrl &url);

    // The wait between the first finished load and showing the page.
    void setRevealDelayMs(int delayMs) { m_revealDelayMs = delayMs; }

    KoWKWebView *webView() const { return m_webView; }
    KoWebViewBack *webViewBack() const { return m_webViewBack; }
    // The top bar, built on first use.
    KoMainNaviView *naviView();
    bool hasNaviView() const { return !m_naviView.isNull(); }
    // The page's address, built once when the screen loads.
    QUrl pageAddress() const { return m_pageAddress; }

    // One request posted by the page.
    void resolveJsData(const QString &body);
    // Runs a page function; its result is ignored.
    virtual void evaluatePageFunction(const QString &script);

    // Any window of the program is about to close.
    void windowWillClose(QWidget *window);

    // Sign-out: asked first, or at once.
    virtual void tipsLogOut();
    virtual void logOut();
    // The account signed in elsewhere: a notice whose button signs out.
    virtual void userHasBeenKickedOut();

    void mainNaviView(KoMainNaviView *naviView, KoBaseButton *button) override;
    void naviMenuClickIndex(int index);
    void reloadPage();

    // What the Feedback and About windows show; set at start-up.
    static void setFeedbackViewControllerFactory(ViewControllerFactory factory);
    static void setAboutViewControllerFactory(ViewControllerFactory factory);

    // The side windows the page and the menu open.
    virtual void feedbackAction();
    virtual void aboutUsAction();
    virtual void deviceTestAction();
    // File transfers for the page, done by the courseware uploader: nothing
    // opens the file panel, paths are files dropped on the page.
    virtual void upLoadFile(const std::optional<QStringList> &paths);
    virtual void downloadFile(const QString &url);
    void createProgressView(qint64 completedBytes, qint64 totalBytes);
    void cancleUpload();
    // The drop target over the page, laid down and taken away.
    virtual void addCourseView();
    virtual void removeCourseView();
    // Made when the view loads.
    KoCoursewareUploader *coursewareUploader() const { return m_uploader.get(); }
    virtual void changeHeaderIcon();

    // Lesson entry, done by the lesson entry (see LessonEntry).
    virtual void getLivingClassInfoWith(const CourseModel &course);
    void getAgroaUidListWith(const CourseModel &course, const KQLivingClassInfo &livingClassInfo);
    void enterLivingRoomWith(const CourseModel &course, const KoClassAgoraUidList &agroaUidList,
                             const KQLivingClassInfo &livingClassInfo);
    LessonEntry *lessonEntry() const { return m_lessonEntry; }
    bool isEnteringLesson() const { return m_lessonEntry->isEnteringLesson(); }

signals:
    // Sign-out: the session ends and the login window replaces this one.
    void loginOutRequested();

protected:
    void loadView() override;
    void viewDidLoad() override;
    // Makes the classroom controller of a lesson.
    virtual KQLivingClassRoom *makeClassRoom();

private:
    void registerNotifications();
    void initWebView();
    // Loads the course list in a new view, in place of any earlier one.
    void loadCourseList();
    void watchCourseListProgress();
    void courseListStalled();
    void initCoursewareUploader();
    void courseListDidFinishNavigation();
    void revealCourseList();
    void setMenuAction();
    void layoutViews();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Shows a notice in place of a window that is not available yet.
    void showUnavailableWindowNotice(const QString &name);
    // A new controller of the factory as a modal window of this screen.
    void presentSideWindow(const ViewControllerFactory &factory);
    // Where a dialog of this screen goes: over the classroom while one covers
    // the screen, else over the main window.
    QWidget *dialogPresenter();

    QPointer<KoWKWebView> m_webView;
    QPointer<KoWebViewBack> m_webViewBack;
    QPointer<KoMainNaviView> m_naviView;
    std::unique_ptr<KoCoursewareUploader> m_uploader;
    QUrl m_pageAddress;
    int m_revealDelayMs = kRevealDelayMs;
    bool m_revealScheduled = false;
    QTimer m_courseListStall;
    int m_courseListLoads = 0;
    bool m_courseListLoaded = false;
    bool m_signingOut = false;
    LessonEntry *m_lessonEntry;
};
