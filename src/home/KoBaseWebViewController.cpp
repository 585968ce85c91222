/*
 * Builds the controller's web view on first use inside its view and routes what the page posts.
 * webView() makes the view once, connects the page's script messages to didReceiveScriptMessage
 * and its student-started outside links to UrlOpener::open, and loads the request address if one
 * is already set; viewDidLoad fills the view with it edge to edge. A message on the kJsMethod
 * channel is read into a KoWebResponse: request 12 opens the upload panel, and every other one
 * goes to the virtual didReceiveScriptResponse.
 */
#include "home/KoBaseWebViewController.h"

#include "foundation/UrlOpener.h"
#include "home/CourseListPage.h"
#include "home/CourseListRequest.h"
#include "home/KoFileManager.h"
#include "home/KoWKWebView.h"
#include "home/KoWebResponse.h"
#include "home/MainViewController.h"
#include "ui/BackgroundColor.h"

#include <QFileDialog>
#include <QVBoxLayout>

KoBaseWebViewController::KoBaseWebViewController(QObject *parent)
    : KoBaseViewController(parent)
{
}

KoBaseWebViewController::~KoBaseWebViewController() = default;

KoWKWebView *KoBaseWebViewController::webView()
{
    // Loading the view makes the web view (viewDidLoad asks for it).
    QWidget *parentView = view();
    // m_webView is a QPointer, so after the view is destroyed the next call builds and wires a new
    // one.
    if (m_webView)
        return m_webView;
    // The page host of the configuration is the only origin heard.
    m_webView = new KoWKWebView(MainViewController::pageBaseUrl(), parentView);
    BackgroundColor::setBackgroundColor(m_webView, Qt::green);
    CourseListPage *page = m_webView->coursePage();
    connect(page, &CourseListPage::scriptMessageReceived, this,
            [this](const QString &name, const QString &body) { didReceiveScriptMessage(name, body); });
    connect(page, &CourseListPage::externalNavigationRequested, this, [](const QUrl &url) { UrlOpener::open(url); });
    // Only an address set before the first call is loaded here; a later setRequestUrl does not
    // load anything by itself.
    if (m_requestUrl.isValid())
        m_webView->load(m_requestUrl);
    return m_webView;
}

void KoBaseWebViewController::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView());
}

void KoBaseWebViewController::didReceiveScriptMessage(const QString &name, const QString &body)
{
    // Messages on any other channel name are dropped.
    if (name != QLatin1String(kJsMethod))
        return;
    const std::optional<KoWebResponse> response = KoWebResponse::fromBody(body);
    // A body that KoWebResponse cannot read is dropped without a notice.
    if (!response)
        return;
    if (response->requesttype == kUploadFileRequest)
        upLoadSelFile();
    else
        didReceiveScriptResponse(*response);
}

void KoBaseWebViewController::upLoadSelFile()
{
    // The returned panel is kept in a QPointer, so filePanel() reads nullptr once it is gone; the
    // numeric progress argument is ignored and only the message is shown.
    m_filePanel = KoFileManager::openPanelAndupLoadSelectFileWithProgress(
        view(), this, {}, {}, [this](const QString &message, int) { showHudInformationWithText(message); });
}

void KoBaseWebViewController::didReceiveScriptResponse(const KoWebResponse &) {}
