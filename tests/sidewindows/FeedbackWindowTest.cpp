/*
 * Drives the Feedback window's submit path against three backends: a development service that
 * records stored feedback, a stub server that counts requests, and a LateServer that keeps each
 * request open until the test releases an answer. Each test opens the window from the main
 * screen's first menu row, types text into it, and clicks submit. The tests then check the toast,
 * what reached the server, and whether the window is still open. TearDown resets NetworkClient so
 * the base URL and token a test sets do not leak into later tests.
 */
#include "SideWindowsFixture.h"

#include "ApiTestServer.h"
#include "DevServiceProcess.h"
#include "TypeKeys.h"
#include "feedback/KoFeedbackViewController.h"
#include "feedback/KoMYButton.h"
#include "foundation/KoGeneralMethod.h"
#include "network/NetworkClient.h"
#include "session/UserManager.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

class FeedbackSubmit : public SideWindowsFixture
{
protected:
    void TearDown() override
    {
        // Reset before the fixture tears down the screens, so no later client carries this test's
        // base URL.
        NetworkClient::resetForTesting();
        SideWindowsFixture::TearDown();
    }

    // The Feedback window over the main screen, as the menu opens it.
    KoFeedbackViewController *openFeedbackWindow()
    {
        auto *screen = openMainScreen(new MainViewController);
        screen->naviMenuClickIndex(0);
        const QList<KoBaseViewController *> open = openModalControllers();
        // Returns null unless exactly one modal window is open and it holds a Feedback controller;
        // each test asserts on the result.
        return open.size() == 1 ? qobject_cast<KoFeedbackViewController *>(open.first()) : nullptr;
    }
};

// Holds every request until the test lets the answers go.
class LateServer
{
public:
    LateServer()
    {
        // Port 0 lets the system pick a free port, which baseUrl then reads back from the server.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may cover several connections, so the loop takes every
            // pending socket; sockets are never read, so each client waits for an answer.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                m_held.append(socket);
        });
    }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }
    qsizetype heldRequests() const { return m_held.size(); }
    // Sends each held socket the same success body, with Content-Length taken from the body's size
    // and Connection: close so the client does not wait for more data.
    void answerNow()
    {
        const QByteArray body = R"({"hasError":0,"code":0,"message":"","data":{}})";
        for (QTcpSocket *socket : std::as_const(m_held)) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->flush();
        }
    }

private:
    QTcpServer m_server;
    // Sockets from nextPendingConnection are children of m_server and are deleted along with it.
    QList<QTcpSocket *> m_held;
};

} // namespace

// Both clicks are handled before the event loop runs, so the button must already be disabled after
// the first, and the service must store a single entry.
TEST_F(FeedbackSubmit, ADoubleClickStoresOneWholeTextWithTheSystemAndVersion)
{
    DevServiceProcess service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    const QString token = service.login();
    // The token from the service login and its base URL are set before the window opens, so the
    // submit goes to the live service as a signed-in user.
    UserManager::sharedManager().setToken(token);
    NetworkClient::shareClient().setBaseUrl(service.url(QStringLiteral("/")));

    KoFeedbackViewController *feedback = openFeedbackWindow();
    ASSERT_TRUE(feedback);
    // The answer is awaited here; the close on time has a test of its own.
    feedback->setDismissDelayMs(kWebTimeoutMs);
    feedback->textView()->setFocus();
    // An emoji that does not fit after 139 characters.
    typeKeys(feedback->textView(), QString(139, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80"));
    // A double click: two clicks in quick succession.
    QTest::mouseClick(feedback->commitButton(), Qt::LeftButton);
    // The emoji is a surrogate pair of two UTF-16 units; the stored content is exactly the 139
    // 'a's, so the pair is dropped whole rather than split.
    QTest::mouseClick(feedback->commitButton(), Qt::LeftButton);
    EXPECT_FALSE(feedback->commitButton()->isEnabled());

    // The toast appears only after the service answers, so this wait also waits for the stored
    // entry.
    ASSERT_TRUE(waitUntil([&] { return !toastTexts(feedback->view()).isEmpty(); }, kWebTimeoutMs));
    EXPECT_EQ(toastTexts(feedback->view()), QStringList{"感谢您的反馈！"});
    // The service's control endpoint lists everything it has stored, which lets the test count
    // entries after the double click.
    const QJsonArray stored = service.get(QStringLiteral("__control/feedback")).json().value("feedback").toArray();
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject text = stored.first().toObject();
    EXPECT_EQ(text.value("content").toString(), QString(139, 'a'));
    EXPECT_EQ(text.value("osName").toString(), "OSX");
    EXPECT_EQ(text.value("version").toString(), KoGeneralMethod::getAppVersion());
}

TEST_F(FeedbackSubmit, WithoutAVersionOnlyAToastAppearsAndNothingIsSent)
{
    ApiTestServer server;
    NetworkClient::shareClient().setBaseUrl(server.baseUrl());
    KoFeedbackViewController *feedback = openFeedbackWindow();
    ASSERT_TRUE(feedback);
    // With an empty version, the check fails before any request is built.
    feedback->setAppVersion(QString());
    feedback->setDismissDelayMs(0);
    typeKeys(feedback->textView(), QStringLiteral("很好"));
    feedback->commitButton()->click();
    // The toast appears during the click itself, with no event-loop turn in between.
    EXPECT_EQ(toastTexts(feedback->view()), QStringList{"请稍后再试"});
    // Gives a request that was sent anyway time to reach the server before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), 0);
    // The window stays open after this failure, even with a dismiss delay of zero.
    EXPECT_EQ(openModalControllers(), QList<KoBaseViewController *>{feedback});
}

TEST_F(FeedbackSubmit, TheWindowClosesAtItsTimeAndAnAnswerThatComesLaterDoesNothing)
{
    LateServer late;
    NetworkClient::shareClient().setBaseUrl(late.baseUrl());
    // Guarded pointers let the test see the controller and its window deleted while the request is
    // still held.
    QPointer<KoFeedbackViewController> feedback = openFeedbackWindow();
    ASSERT_TRUE(feedback);
    // The window closes 100 ms after submitting, whether or not an answer has come.
    feedback->setDismissDelayMs(100);
    QPointer<QWidget> window = feedback->view()->window();
    // Taken now so the main view's toasts can be checked after the feedback window is gone.
    QPointer<QWidget> mainView = mainWindow->contentViewController()->view();
    typeKeys(feedback->textView(), QStringLiteral("很好"));
    feedback->commitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return late.heldRequests() == 1; }, kWebTimeoutMs));
    ASSERT_TRUE(waitUntil([&] { return window.isNull() && feedback.isNull(); }, kWebTimeoutMs));

    late.answerNow();
    // Gives the late reply time to be delivered and handled before checking that it showed
    // nothing.
    QTest::qWait(200);
    EXPECT_TRUE(openModalControllers().isEmpty());
    ASSERT_TRUE(mainView);
    EXPECT_TRUE(toastTexts(mainView).isEmpty()) << "the answer found no window to speak in";
}
