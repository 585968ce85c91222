#pragma once

#include "ui/KoBaseViewController.h"

#include <QPointer>
#include <QUrl>

class KoWKWebView;
class KoWebResponse;
class QFileDialog;

// A view controller that shows one page of the service's web course-list host
// and answers its "sendData" messages. Only the trusted page's main frame is
// heard (the page bridge of the course list). Request 12 picks a file and
// uploads it to the API host; every other message goes to
// didReceiveScriptResponse, which subclasses override.
class KoBaseWebViewController : public KoBaseViewController
{
    Q_OBJECT

public:
    // The page's request to pick and upload a file.
    static constexpr qint64 kUploadFileRequest = 12;

    explicit KoBaseWebViewController(QObject *parent = nullptr);
    ~KoBaseWebViewController() override;

    // The web view, made on first use inside the controller's view; it loads
    // requestUrl when one is set by then.
    KoWKWebView *webView();
    QUrl requestUrl() const { return m_requestUrl; }
    void setRequestUrl(const QUrl &url) { m_requestUrl = url; }

    // A message posted by the page.
    void didReceiveScriptMessage(const QString &name, const QString &body);
    // Opens the file panel and uploads the chosen file; a failure is shown as
    // a toast.
    void upLoadSelFile();
    // The open file panel, if any.
    QFileDialog *filePanel() const { return m_filePanel; }

protected:
    void viewDidLoad() override;
    // A message other than request 12; nothing here.
    virtual void didReceiveScriptResponse(const KoWebResponse &response);

private:
    QPointer<KoWKWebView> m_webView;
    QPointer<QFileDialog> m_filePanel;
    QUrl m_requestUrl;
};
