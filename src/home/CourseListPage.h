#pragma once

#include <QElapsedTimer>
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
// - a main-frame navigation to another origin does not happen here. When the
//   student started it (a link followed right after a click or key press on
//   the page) it is reported, so the caller can open it in the default
//   browser; one that a script or redirect started on its own is dropped, so
//   a page cannot open browser tabs without the student.
class CourseListPage : public QWebEnginePage
{
    Q_OBJECT

public:
    static constexpr char kMessageName[] = "sendData";
    // How long after the student's click or key press a link counts as theirs.
    static constexpr int kUserGestureMs = 1000;

    CourseListPage(const QUrl &trustedOrigin, QObject *parent = nullptr);

    bool isTrustedUrl(const QUrl &url) const;
    // Stops delivering messages for good (sign-out detaches the page).
    void removeScriptMessageHandler();
    bool isScriptMessageHandlerRemoved() const { return m_handlerRemoved; }
    // The student clicked or pressed a key on the page; the next link to
    // another origin followed soon after is handed out.
    void noteUserGesture();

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
    QElapsedTimer m_lastUserGesture;
};
