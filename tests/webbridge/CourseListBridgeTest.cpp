#include "TestSupport.h"

#include "home/CourseListPage.h"
#include "home/KoWKWebView.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Serves test pages on 127.0.0.1; each server is its own origin.
class PageServer
{
public:
    PageServer()
    {
        m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            responder.write(m_pages.value(request.url().path()), "text/html; charset=utf-8");
        });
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
        view = std::make_unique<KoWKWebView>(trusted.url("/"));
        view->resize(400, 300);
        view->show();
        QObject::connect(view->coursePage(), &CourseListPage::scriptMessageReceived,
                         [this](const QString &name, const QString &body) {
                             EXPECT_EQ(name, "sendData");
                             messages.append(body);
                         });
    }

    bool loadAndSettle(const QUrl &url)
    {
        QSignalSpy finished(view->page(), &QWebEnginePage::loadFinished);
        view->load(url);
        const bool ok = finished.wait(kWebTimeoutMs);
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
    EXPECT_EQ(messages, (QStringList{R"({"requesttype":24})", "second"}));
}

TEST_F(CourseListBridgeTest, AForeignMainFrameNavigationIsHandedOutAndSubFramesGetNoChannel)
{
    foreign.addPage("/other", R"(<html><body><script>
        var ok = !!(window.webkit && window.webkit.messageHandlers);
        try { parent.webkit.messageHandlers.sendData.postMessage('from a foreign frame'); } catch (e) {}
        </script></body></html>)");
    trusted.addPage("/framed", QStringLiteral(R"(<html><body><iframe src="%1"></iframe>
        <a id="out" href="%1">out</a></body></html>)")
                                   .arg(foreign.url("/other").toString())
                                   .toUtf8());
    QSignalSpy external(view->coursePage(), &CourseListPage::externalNavigationRequested);
    ASSERT_TRUE(loadAndSettle(trusted.url("/framed")));
    EXPECT_TRUE(messages.isEmpty());

    view->page()->runJavaScript("document.getElementById('out').click()");
    ASSERT_TRUE(external.wait(kWebTimeoutMs));
    EXPECT_EQ(external.first().first().toUrl(), foreign.url("/other"));
    QTest::qWait(200);
    EXPECT_EQ(view->url().port(), trusted.url("/").port());

    view->coursePage()->removeScriptMessageHandler();
    view->page()->runJavaScript("window.webkit.messageHandlers.sendData.postMessage('after sign-out')");
    QTest::qWait(300);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
