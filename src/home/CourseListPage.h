#pragma once

#include <QUrl>
#include <QWebEnginePage>

class QWebChannel;

// The page object of the course-list web view. It gives the page the script
// channel `window.webkit.messageHandlers.sendData.postMessage(text)` and hands
// each posted text to the application, under these rules:
// - only the main frame gets the channel, and a message counts only while the
//   page shown is on the trusted origin (the configured course-list host);
// - messages posted before the channel is up are queued in the page and
//   delivered in order once it is;
// - the page's alerts, confirms and prompts and its requests for new windows
//   do nothing;
// - a main-frame navigation to another origin does not happen here: it is
//   reported, so the caller can open it in the default browser.
class CourseListPage : public QWebEnginePage
{
    Q_OBJECT

public:
    static constexpr char kMessageName[] = "sendData";

    CourseListPage(const QUrl &trustedOrigin, QObject *parent = nullptr);

    bool isTrustedUrl(const QUrl &url) const;
    // Stops delivering messages for good (sign-out detaches the page).
    void removeScriptMessageHandler();
    bool isScriptMessageHandlerRemoved() const { return m_handlerRemoved; }

signals:
    // A text posted through the channel by the trusted page.
    void scriptMessageReceived(const QString &name, const QString &body);
    void externalNavigationRequested(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;

private:
    friend class SendDataHandler;
    void deliver(const QVariant &body);
    void installChannelScripts();

    QUrl m_trustedOrigin;
    QWebChannel *m_channel;
    bool m_handlerRemoved = false;
};
