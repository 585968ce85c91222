#include "home/CourseListPage.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

// The object the page's channel talks to; it forwards to the page object.
class SendDataHandler : public QObject
{
    Q_OBJECT
public:
    explicit SendDataHandler(CourseListPage *page)
        : QObject(page)
        , m_page(page)
    {
    }
    Q_INVOKABLE void postMessage(const QVariant &body) { m_page->deliver(body); }

private:
    CourseListPage *m_page;
};

namespace {

const char kEventName[] = "vantiko-senddata";

// Runs in the page's own script world: the page calls postMessage, which
// dispatches a DOM event carrying the text. Only texts are passed on.
QString mainWorldScript()
{
    return QStringLiteral(R"JS(
(function () {
  var handler = {
    postMessage: function (body) {
      if (typeof body !== 'string') return;
      document.dispatchEvent(new CustomEvent('%1', { detail: body }));
    }
  };
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = window.webkit.messageHandlers || {};
  window.webkit.messageHandlers.sendData = handler;
})();
)JS")
        .arg(QLatin1String(kEventName));
}

// Runs in a separate script world that the page's scripts cannot reach: it
// owns the channel to the application, listens for the event and forwards
// the texts, queueing them until the channel is up.
QString isolatedWorldScript()
{
    QFile channelSource(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelSource.open(QIODevice::ReadOnly);
    return QString::fromUtf8(channelSource.readAll()) + QStringLiteral(R"JS(
(function () {
  var queue = [];
  var handler = null;
  function flush() {
    while (handler && queue.length) handler.postMessage(queue.shift());
  }
  document.addEventListener('%1', function (event) {
    if (typeof event.detail !== 'string') return;
    queue.push(event.detail);
    flush();
  });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    handler = channel.objects.sendData;
    flush();
  });
})();
)JS")
                                                             .arg(QLatin1String(kEventName));
}

QWebEngineScript makeScript(const QString &name, const QString &source, quint32 world)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

CourseListPage::CourseListPage(const QUrl &trustedOrigin, QObject *parent)
    : QWebEnginePage(parent)
    , m_trustedOrigin(trustedOrigin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment))
    , m_channel(new QWebChannel(this))
{
    m_channel->registerObject(QLatin1String(kMessageName), new SendDataHandler(this));
    setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    installChannelScripts();
}

void CourseListPage::installChannelScripts()
{
    scripts().insert(makeScript(QStringLiteral("vantiko-senddata-page"), mainWorldScript(), QWebEngineScript::MainWorld));
    scripts().insert(makeScript(QStringLiteral("vantiko-senddata-channel"), isolatedWorldScript(),
                                QWebEngineScript::ApplicationWorld));
}

bool CourseListPage::isTrustedUrl(const QUrl &url) const
{
    return url.scheme().compare(m_trustedOrigin.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(m_trustedOrigin.host(), Qt::CaseInsensitive) == 0
        && url.port(url.scheme() == "https" ? 443 : 80) == m_trustedOrigin.port(m_trustedOrigin.scheme() == "https" ? 443 : 80);
}

void CourseListPage::removeScriptMessageHandler()
{
    m_handlerRemoved = true;
}

void CourseListPage::deliver(const QVariant &body)
{
    if (m_handlerRemoved || !isTrustedUrl(url()) || body.typeId() != QMetaType::QString)
        return;
    emit scriptMessageReceived(QLatin1String(kMessageName), body.toString());
}

void CourseListPage::noteUserGesture()
{
    m_lastUserGesture.start();
}

bool CourseListPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame || isTrustedUrl(url))
        return true;
    // The engine reports a script's own navigations as links too; only the
    // student's recent input tells them apart. Each input hands out one.
    const bool byStudent = type == NavigationTypeLinkClicked && m_lastUserGesture.isValid()
        && m_lastUserGesture.elapsed() <= kUserGestureMs;
    if (byStudent) {
        m_lastUserGesture.invalidate();
        emit externalNavigationRequested(url);
    }
    return false;
}

QWebEnginePage *CourseListPage::createWindow(WebWindowType)
{
    return nullptr;
}

void CourseListPage::javaScriptAlert(const QUrl &, const QString &) {}

bool CourseListPage::javaScriptConfirm(const QUrl &, const QString &)
{
    return false;
}

bool CourseListPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    return false;
}

#include "CourseListPage.moc"
