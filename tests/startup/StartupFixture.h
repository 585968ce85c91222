/*
 * Shared scaffolding for the startup tests: test doubles for the reachability monitor, the
 * classroom and the main screen, a local push server that records what the client writes, and the
 * StartupTest fixture that wires them into a fresh AppDelegate. SetUp resets the session store,
 * starts the push server, installs a socket on its port and the test monitor as shared instances,
 * then builds the delegate with window factories that record login windows and count kicked-out
 * notices. TearDown destroys the delegate before it clears the shared pointers and the socket,
 * then flushes deferred deletions.
 */
#pragma once

#include "TestSupport.h"
#include "app/AppDelegate.h"
#include "foundation/ReachabilityMonitor.h"
#include "classroom/KQLivingClassRoom.h"
#include "foundation/MemorySecretStore.h"
#include "home/KoMainWindowController.h"
#include "home/MainViewController.h"
#include "login/KoLoginWindowController.h"
#include "session/UserManager.h"
#include "push/GCDSocketManager.h"
#include "push/JsonObjectStream.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A reachability monitor whose statuses the test gives.
class TestReachability : public ReachabilityMonitor
{
public:
    // Only counts calls; no real monitoring starts, so statuses arrive only through emitStatus.
    void startMonitoring() override { ++starts; }
    void stopMonitoring() override {}
    // Passes any int to report, including values outside the monitor's enum, which the
    // reachability test relies on.
    void emitStatus(int status) { report(status); }
    int starts = 0;
};

// A classroom that counts how often its close sequence runs.
class CountingClassRoom : public KQLivingClassRoom
{
public:
    explicit CountingClassRoom(std::function<void()> onClose) : m_onClose(std::move(onClose)) {}
    void closeClassRoom() override
    {
        // The callback runs before the base close sequence, so it sees the state as it was when
        // the close began.
        m_onClose();
        KQLivingClassRoom::closeClassRoom();
    }

private:
    std::function<void()> m_onClose;
};

// A main screen that counts the kicked-out notices instead of showing them.
class CountingMainViewController : public MainViewController
{
public:
    explicit CountingMainViewController(int *kickedOut) : m_kickedOut(kickedOut) {}
    // Replaces the on-screen notice with a count that the test owns.
    void userHasBeenKickedOut() override { ++*m_kickedOut; }

private:
    int *m_kickedOut;
};

// A push service on 127.0.0.1 that splits what each connection writes into
// JSON objects.
class PushServer : public QObject
{
public:
    struct Message
    {
        int connection;
        QJsonObject object;
    };

    PushServer()
    {
        // Takes every pending connection in one signal. Each connection's index is the list's size
        // when it is accepted, so clearing connections makes later indexes start again at 0.
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                const int index = int(connections.size());
                connections.append(socket);
                // Each connection has its own stream, shared into the lambda, which joins objects
                // split across reads and separates several objects in one read. Each complete
                // object is recorded with its connection's index.
                auto stream = std::make_shared<JsonObjectStream>();
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, stream, index] {
                    for (const QByteArray &bytes : stream->append(socket->readAll()))
                        messages.append({index, QJsonDocument::fromJson(bytes).object()});
                });
            }
        });
    }

    bool listen(quint16 port = 0) { return server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return server.serverPort(); }
    void send(int connection, const QByteArray &bytes)
    {
        connections.at(connection)->write(bytes);
        // Flushed so that chunks sent with a pause between them leave as separate writes.
        connections.at(connection)->flush();
    }

    QTcpServer server;
    // QPointer entries become null once a socket is deleted, instead of dangling.
    QList<QPointer<QTcpSocket>> connections;
    QList<Message> messages;
};

// A delegate over a test push service, a test reachability monitor, a fresh
// session, and login and main windows that tests can count.
class StartupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
        // Port 0 lets the system choose a free port, which port() then reports.
        ASSERT_TRUE(push.listen());
        useSocketOnPort(push.port());
        ReachabilityMonitor::setSharedForTests(&reachability);
        delegate = std::make_unique<AppDelegate>();
        delegate->setLoginWindowFactory([this] {
            auto *controller = create<KoLoginWindowController>(
                QRectF(0, 0, AppDelegate::kLoginWidth, AppDelegate::kLoginHeight), AppDelegate::kLoginStyle);
            loginWindows.append(controller);
            return controller;
        });
        delegate->setMainWindowFactory([this] {
            auto *controller =
                create<KoMainWindowController>(QRectF(0, 0, AppDelegate::kMainWidth, AppDelegate::kMainHeight));
            controller->setContentViewController(new CountingMainViewController(&kickedOut));
            return controller;
        });
    }

    void TearDown() override
    {
        delegate.reset();
        ReachabilityMonitor::setSharedForTests(nullptr);
        GCDSocketManager::setSharedForTests(nullptr);
        // Reset only after the shared pointer was cleared, so the shared socket never points at a
        // deleted object.
        socket.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void useSocketOnPort(quint16 port)
    {
        // Cleared first because assigning to socket destroys the previous socket while it may
        // still be shared.
        GCDSocketManager::setSharedForTests(nullptr);
        socket = std::make_unique<GCDSocketManager>(QStringLiteral("127.0.0.1"), port);
        // Always in the foreground, and a 30 ms retry interval keeps waits for reconnects short.
        socket->setForegroundProvider([] { return true; });
        socket->setReconnectIntervalMs(30);
        GCDSocketManager::setSharedForTests(socket.get());
    }

    void signIn(const QString &token)
    {
        UserManager::sharedManager().setToken(token);
        delegate->loginSuccess();
    }

    // Counts login windows that are still alive after deferred deletions are flushed; loginWindows
    // itself keeps every window ever made, as null entries.
    int liveLoginWindows() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return int(std::count_if(loginWindows.begin(), loginWindows.end(), [](const auto &w) { return !w.isNull(); }));
    }

    PushServer push;
    std::unique_ptr<GCDSocketManager> socket;
    TestReachability reachability;
    std::unique_ptr<AppDelegate> delegate;
    QList<QPointer<KoLoginWindowController>> loginWindows;
    int kickedOut = 0;
};
