/*
 * Checks what the application delegate writes to the push service and how it reacts to the
 * service's replies. The fixture's PushServer records every JSON object the client writes,
 * together with the index of the connection that carried it, so each expectation names a message
 * by its position and its connection. Replies go in either through push.send on a live connection
 * or straight into analysisSocketresponseData. The last test uses a real local development service
 * instead of the fixture.
 */
#include "StartupFixture.h"

#include "DevServiceProcess.h"
#include "ReservedPort.h"

#include <QTest>

namespace {

class AppDelegatePushTest : public StartupTest
{
protected:
    // Waits for an exact count rather than a minimum, so an extra announcement makes the wait fail
    // instead of passing unnoticed.
    bool waitForMessages(int count) { return waitUntil([&] { return push.messages.size() == count; }); }

    // Checks the index-th recorded object: the connection that carried it, counted across every
    // accepted connection including reconnects, plus its type, its token and the user mark, which
    // is the phone the tests save followed by a fixed suffix.
    void expectLoginState(int index, int connection, int type, const QString &token)
    {
        SCOPED_TRACE(index);
        // An ASSERT in a void helper only leaves the helper, so a missing message skips the checks
        // below but the calling test still runs on.
        ASSERT_GT(push.messages.size(), index);
        const PushServer::Message &message = push.messages.at(index);
        EXPECT_EQ(message.connection, connection);
        EXPECT_EQ(message.object.value("type").toInt(), type);
        EXPECT_EQ(message.object.value("token").toString(), token);
        EXPECT_EQ(message.object.value("userMark").toString(), QStringLiteral("13800000001student"));
    }
};

TEST_F(AppDelegatePushTest, LoginStateIsAnnouncedOnEachConnectionAndStartsAgainAfterSignOut)
{
    // A phone is saved but there is no token, so the socket connects while signed out; the 30 ms
    // wait gives any stray write time to arrive before checking that there was none.
    UserManager::sharedManager().savePhone(QStringLiteral("13800000001"));
    delegate->setUpSocket();
    ASSERT_TRUE(waitUntil([&] { return push.connections.size() == 1; }));
    QTest::qWait(30);
    EXPECT_TRUE(push.messages.isEmpty());

    signIn(QStringLiteral("token-1"));
    ASSERT_TRUE(waitForMessages(1));
    expectLoginState(0, 0, 2, QStringLiteral("token-1"));
    // The service's reply is sent before the wait for a successful connection, which the socket
    // only reports after that reply.
    push.send(0, R"({"reply":1})");
    ASSERT_TRUE(waitUntil([&] { return socket->haveSuccessConnected(); }));

    // A dropped connection is retried at once and announced as a known login.
    push.connections.at(0)->disconnectFromHost();
    ASSERT_TRUE(waitForMessages(2));
    expectLoginState(1, 1, 3, QStringLiteral("token-1"));
    push.send(1, R"({"reply":1})");
    EXPECT_TRUE(waitUntil([&] { return !socket->isReconnecting(); }));

    // Signing out reconnects without a login; a new login starts over at type 2.
    delegate->loginOut();
    // Sign-out drops connection 1 and a third connection is accepted, but nothing may be written
    // on it, so the message count stays at the two from before.
    ASSERT_TRUE(waitUntil([&] { return push.connections.size() == 3; }));
    QTest::qWait(30);
    EXPECT_EQ(push.messages.size(), 2);
    signIn(QStringLiteral("token-2"));
    ASSERT_TRUE(waitForMessages(3));
    // Connection index 2 is the third accepted connection, and type 2 with the new token shows
    // that the announcements started over.
    expectLoginState(2, 2, 2, QStringLiteral("token-2"));
}

TEST_F(AppDelegatePushTest, SignedInElsewhereReachesTheMainWindowWhateverTheChunks)
{
    // Each case frames the signed-in-elsewhere reply differently: as one write, cut mid-key across
    // two writes, or preceded in the same write by another object. Every framing must give exactly
    // one notice.
    const QList<QPair<const char *, QList<QByteArray>>> cases = {
        {"whole", {R"({"reply":3})"}},
        {"split in two writes", {R"({"rep)", R"(ly":3})"}},
        {"joined with another object", {R"({"reply":1}{"reply":3})"}},
    };
    delegate->applicationDidFinishLaunching();
    signIn(QStringLiteral("token-1"));
    ASSERT_TRUE(waitForMessages(1));
    for (const auto &[name, chunks] : cases) {
        SCOPED_TRACE(name);
        // Reset for each case, so each one must produce its own single notice.
        kickedOut = 0;
        for (const QByteArray &chunk : chunks) {
            push.send(0, chunk);
            // The pause makes it likely that each chunk arrives as its own read rather than being
            // joined by TCP, which is what the split case needs.
            QTest::qWait(20);
        }
        EXPECT_TRUE(waitUntil([&] { return kickedOut == 1; }));
    }

    // With the login window in the slot the notice goes nowhere.
    delegate->loginOut();
    kickedOut = 0;
    // Fed straight to the parser, with no connection involved; the counter belongs to the main
    // screen, which the login window has now replaced in the slot.
    delegate->analysisSocketresponseData(R"({"reply":3})");
    EXPECT_EQ(kickedOut, 0);
}

TEST_F(AppDelegatePushTest, CodeLoginRepliesAreIgnoredUnlessACodeLoginWasAsked)
{
    delegate->applicationDidFinishLaunching();
    // A code-login reply with a token and a user mark. The first delivery comes before any code
    // login was asked for, so it must leave the session signed out and the login window in place.
    const QByteArray reply6 = R"({"reply":6,"token":"pushed-token","userMark":"someone"})";

    delegate->analysisSocketresponseData(reply6);
    EXPECT_FALSE(UserManager::sharedManager().isLogin());
    EXPECT_NE(qobject_cast<KoLoginWindowController *>(delegate->mainWindowController()), nullptr);

    // Once a code login has been asked for, the same bytes sign the session in with the pushed
    // token and mark, and the main window takes the slot.
    delegate->setQRCodeLoginRequested(true);
    delegate->analysisSocketresponseData(reply6);
    EXPECT_EQ(UserManager::sharedManager().token(), QStringLiteral("pushed-token"));
    EXPECT_EQ(UserManager::sharedManager().userMask(), QStringLiteral("someone"));
    EXPECT_NE(qobject_cast<KoMainWindowController *>(delegate->mainWindowController()), nullptr);

    // Not JSON, not an object, or no known reply: nothing happens.
    for (const QByteArray &data : {QByteArray(), QByteArray("{\"reply\":"), QByteArray("[3]"), QByteArray("3")}) {
        // The inputs are empty bytes, a cut-off object, a JSON array and a bare number; none of
        // them may bring a kicked-out notice.
        delegate->analysisSocketresponseData(data);
        EXPECT_EQ(kickedOut, 0);
    }
}

TEST_F(AppDelegatePushTest, AServiceThatIsDownAtLaunchGetsTheLoginStateOnceItComesUp)
{
    // Reserves a port with nothing listening on it, so the socket's first connect fails and it
    // keeps retrying at the fixture's 30 ms interval.
    ReservedPort down;
    ASSERT_NE(down.port(), 0);
    useSocketOnPort(down.port());
    delegate->applicationDidFinishLaunching();
    signIn(QStringLiteral("token-1"));
    ASSERT_TRUE(waitUntil([&] { return socket->isReconnecting(); }));
    // Lets several retries fail before the service appears.
    QTest::qWait(100);

    // Moves the fixture's server onto the reserved port so that a later retry reaches it. The
    // first object it records must be a type 2 announcement, not the type 3 that a dropped
    // connection gets.
    push.server.close();
    ASSERT_TRUE(down.listen(push.server));
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(push.messages.first().object.value("type").toInt(), 2);
}

// Runs against a real local development service, so it sets up the session store, socket and
// reachability monitor itself and clears the shared pointers at the end.
TEST(AppDelegateLocalService, ASecondLoginOfTheSameAccountBringsTheKickedOutNotice)
{
    DevServiceProcess service;
    QString errorText;
    ASSERT_TRUE(service.start(&errorText)) << errorText.toStdString();
    UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
    UserManager::sharedManager().savePhone(QString::fromLatin1(DevServiceProcess::kPhone));
    GCDSocketManager socket(QStringLiteral("127.0.0.1"), service.pushPort());
    GCDSocketManager::setSharedForTests(&socket);
    TestReachability reachability;
    ReachabilityMonitor::setSharedForTests(&reachability);
    // Declared outside the block so that it outlives the delegate, whose main-window factory holds
    // a reference to it.
    int kickedOut = 0;
    {
        // The inner block destroys the delegate before the shared socket and monitor are cleared
        // and before the local socket goes out of scope.
        AppDelegate delegate;
        delegate.setMainWindowFactory([&] {
            auto *controller = create<KoMainWindowController>(QRectF(0, 0, AppDelegate::kMainWidth, AppDelegate::kMainHeight));
            controller->setContentViewController(new CountingMainViewController(&kickedOut));
            return controller;
        });
        delegate.applicationDidFinishLaunching();
        // The token comes from the service's own login, so the announcement on connect carries a
        // token the service knows.
        UserManager::sharedManager().setToken(service.login());
        delegate.loginSuccess();
        ASSERT_TRUE(waitUntil([&] { return socket.haveSuccessConnected(); }));

        // The same account signs in on another machine.
        QTcpSocket elsewhere;
        elsewhere.connectToHost(QHostAddress::LocalHost, service.pushPort());
        ASSERT_TRUE(elsewhere.waitForConnected(5000));
        // A second connection announces a type 2 login for the same user mark with a fresh token.
        // The test then expects exactly one notice on the first client's main screen.
        elsewhere.write(QJsonDocument(QJsonObject{{"userMark", "13800000001student"},
                                                  {"type", 2},
                                                  {"token", service.login()}})
                            .toJson());
        EXPECT_TRUE(waitUntil([&] { return kickedOut == 1; }));
    }
    ReachabilityMonitor::setSharedForTests(nullptr);
    GCDSocketManager::setSharedForTests(nullptr);
    // Flushes deferred deletions so that objects scheduled by the delegate are gone before the
    // next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
