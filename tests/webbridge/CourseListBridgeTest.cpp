/*
 * Tests the script bridge of KoWKWebView's CourseListPage using pages from two local QHttpServer
 * instances on different ports. One of them, the trusted server, is the address the view is built
 * with; the other stands for a foreign origin. Each test loads pages through loadAndSettle and
 * collects the bodies of scriptMessageReceived, all of which must arrive on the "sendData"
 * channel. The tests cover which posted values arrive and in what order, and that sub-frames see
 * no handler. They also check that removing the handler silences the main frame, and that only a
 * real mouse click on a link raises externalNavigationRequested while the page stays put.
 */
#include "PageScripts.h"
#include "TestSupport.h"

#include "home/CourseListPage.h"
#include "home/KoWKWebView.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>
#include <QWebEngineLoadingInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>

namespace {

// Serves test pages on 127.0.0.1; each server is its own origin.
class PageServer
{
public:
    PageServer()
    {
        // Every request falls through to the missing handler, and an unknown path gets an empty
        // body, the default from QHash::value.
        m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            responder.write(m_pages.value(request.url().path()), "text/html; charset=utf-8");
        });
        // Port 0 lets the system choose a free port; listen returns the port it chose.
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }
    void addPage(const QString &path, const QByteArray &html) { m_pages.insert(path, html); }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)); }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    QHash<QString, QByteArray> m_pages;
};

class CourseListBridgeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The trusted server's root is the address the page treats as its own.
        view = std::make_unique<KoWKWebView>(trusted.url("/"));
        view->resize(400, 300);
        view->show();
        QObject::connect(view->coursePage(), &CourseListPage::scriptMessageReceived,
                         [this](const QString &name, const QString &body) {
                             // A message on any channel other than sendData fails the test.
                             EXPECT_EQ(name, "sendData");
                             messages.append(body);
                         });
    }

    // Waits for the end of this page's own load: the page before it may end
    // refused navigations meanwhile, and those report a load finished too.
    // A page that navigates away at once ends its load as failed. A
    // navigation that the page before started just before it stopped may
    // still cancel this load before it commits: the load is then asked for
    // again.
    bool loadAndSettle(const QUrl &url)
    {
        bool loaded = false;
        bool cancelled = false;
        const auto finished = QObject::connect(view->page(), &QWebEnginePage::loadFinished, [&] {
            // Only a finish seen while the view is at this URL counts, so finishes from the
            // earlier page's refused navigations are ignored.
            loaded = loaded || view->url() == url;
        });
        const auto ended = QObject::connect(view->page(), &QWebEnginePage::loadingChanged,
                                            [&](const QWebEngineLoadingInfo &info) {
            // A stop or failure reported for this URL while the view is elsewhere means the load
            // was cancelled before it committed.
            cancelled = cancelled
                || (info.url() == url && view->url() != url
                    && (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus
                        || info.status() == QWebEngineLoadingInfo::LoadFailedStatus));
        });
        view->load(url);
        const bool ok = waitUntil([&] {
            if (loaded)
                return true;
            // std::exchange clears the flag, so each cancellation triggers exactly one new load.
            if (std::exchange(cancelled, false))
                view->load(url);
            return false;
        }, kWebTimeoutMs);
        // Both lambdas capture locals by reference, so they must be disconnected before this
        // function returns.
        QObject::disconnect(finished);
        QObject::disconnect(ended);
        // A short pause after the load gives the page's remaining scripts and messages time to
        // run.
        QTest::qWait(200);
        return ok;
    }

    PageServer trusted;
    PageServer foreign;
    std::unique_ptr<KoWKWebView> view;
    QStringList messages;
};

TEST_F(CourseListBridgeTest, TextsPostedByTheTrustedPageArriveInOrderEvenBeforeItHasLoaded)
{
    // The head script posts before the load finishes: a JSON string, an object, a number and a
    // plain string, with an alert in between.
    trusted.addPage("/list", R"(<html><head><script>
        var h = window.webkit.messageHandlers.sendData;
        h.postMessage('{"requesttype":24}');
        alert('an alert does not block');
        h.postMessage({ requesttype: 2 });
        h.postMessage(12);
        h.postMessage('second');
        </script></head><body>课程</body></html>)");
    ASSERT_TRUE(loadAndSettle(trusted.url("/list")));
    ASSERT_TRUE(waitUntil([&] { return messages.size() >= 2; }, kWebTimeoutMs));
    // Only the two string posts arrive, in the order they were posted. The object and the number
    // are not delivered.
    EXPECT_EQ(messages, (QStringList{R"({"requesttype":24})", "second"}));
}

TEST_F(CourseListBridgeTest, SubFramesGetNoChannelAndSignOutStopsTheMainFrames)
{
    // Each frame tells the page whether it sees a handler, and tries to post.
    const QByteArray frame = R"(<html><body><script>
        var seen = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.sendData);
        parent.postMessage(location.port + ' sees ' + seen, '*');
        try { window.webkit.messageHandlers.sendData.postMessage('from a frame'); } catch (e) {}
        </script></body></html>)";
    // The same frame page is served by both servers, so one frame is same-origin with the main
    // page and one is foreign.
    trusted.addPage("/frame", frame);
    foreign.addPage("/frame", frame);
    // The main page relays whatever its frames send it through sendData. Each frame's report
    // reaches the test this way, while a frame's direct post fails inside its try.
    trusted.addPage("/framed", QStringLiteral(R"(<html><body><script>
        window.addEventListener('message', function (e) { window.webkit.messageHandlers.sendData.postMessage(e.data); });
        </script><iframe src="/frame"></iframe><iframe src="%1"></iframe></body></html>)")
                                   .arg(foreign.url("/frame").toString())
                                   .toUtf8());
    ASSERT_TRUE(loadAndSettle(trusted.url("/framed")));
    ASSERT_TRUE(waitUntil([&] { return messages.size() >= 2; }, kWebTimeoutMs));
    // An extra wait lets any unexpected third message arrive before the comparison.
    QTest::qWait(300);
    // The frames may report in either order, so both lists are sorted.
    messages.sort();
    QStringList expected{QStringLiteral("%1 sees undefined").arg(trusted.url("/").port()),
                         QStringLiteral("%1 sees undefined").arg(foreign.url("/").port())};
    expected.sort();
    EXPECT_EQ(messages, expected);

    messages.clear();
    // After the handler is removed, a post from the main frame itself must produce nothing.
    view->coursePage()->removeScriptMessageHandler();
    view->page()->runJavaScript("window.webkit.messageHandlers.sendData.postMessage('after sign-out')");
    QTest::qWait(300);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CourseListBridgeTest, OnlyALinkTheStudentFollowsIsHandedOutAndThePageStays)
{
    const QString other = foreign.url("/other").toString();
    foreign.addPage("/other", "<html><body>elsewhere</body></html>");
    trusted.addPage("/link", QStringLiteral(R"(<html><body style="margin:0">
        <a id="out" href="%1" style="display:block;width:400px;height:300px">out</a></body></html>)")
                                 .arg(other)
                                 .toUtf8());
    trusted.addPage("/script", QStringLiteral(R"(<html><body><script>
        setTimeout(function () { location.href = '%1'; }, 10);</script></body></html>)")
                                   .arg(other)
                                   .toUtf8());
    trusted.addPage("/loop", QStringLiteral(R"(<html><body><script>
        var loop = setInterval(function () { window.open('%1', '_self'); }, 20);</script></body></html>)")
                                 .arg(other)
                                 .toUtf8());
    trusted.addPage("/refresh", QStringLiteral(R"(<html><head><meta http-equiv="refresh" content="0; url=%1">
        </head><body></body></html>)")
                                    .arg(other)
                                    .toUtf8());
    // The spy counts every externalNavigationRequested for the whole test, so each check compares
    // against a running total.
    QSignalSpy external(view->coursePage(), &CourseListPage::externalNavigationRequested);

    // Navigations the page starts by itself go nowhere.
    for (const char *path : {"/script", "/refresh", "/loop"}) {
        SCOPED_TRACE(path);
        // The loop covers a timed location change, a meta refresh and a repeated window.open into
        // the same frame. Each must leave the spy untouched and the view on the page that was
        // loaded.
        ASSERT_TRUE(loadAndSettle(trusted.url(path)));
        QTest::qWait(300);
        EXPECT_EQ(external.count(), 0);
        EXPECT_EQ(view->url().toString(), trusted.url(path).toString());
    }
    // A page that keeps starting navigations can cancel a load begun from
    // outside before it commits; stop it before the next page.
    runInPage(view->page(), "clearInterval(loop)");

    // A script's click without the student's is not the student's either.
    ASSERT_TRUE(loadAndSettle(trusted.url("/link")));
    // This click comes from a script, with no user input behind it.
    view->page()->runJavaScript("document.getElementById('out').click()");
    QTest::qWait(300);
    EXPECT_EQ(external.count(), 0);

    // The student's click is handed out, once; the page stays where it was.
    QWidget *input = view->focusProxy() ? view->focusProxy() : view.get();
    // The link fills the 400 by 300 body with no margin, so (100, 100) lands on it. Input goes to
    // the focus proxy when the view has one.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(waitUntil([&] { return external.count() == 1; }, kWebTimeoutMs));
    EXPECT_EQ(external.first().first().toUrl(), foreign.url("/other"));
    // A further scripted click after the real one must not raise a second request.
    view->page()->runJavaScript("document.getElementById('out').click()");
    QTest::qWait(300);
    EXPECT_EQ(external.count(), 1);
    // The view is still on the trusted page, so the outside link was handed out rather than
    // followed.
    EXPECT_EQ(view->url(), trusted.url("/link"));
}

} // namespace
