/*
 * Shared fixture for the login screen tests. HeldReplyServer is a small HTTP server that parses
 * each request, stores its body and keeps the socket until release() answers every held request at
 * once; tests use it to act while a login is in flight. LoginTest resets settings, the session and
 * the HTTP client in SetUp, and counts main windows through the delegate's factory. makeController
 * points the client at a server and builds a login screen with a short send delay, a fixed clock
 * and a known sign word, so the signed password is predictable.
 */
#pragma once

#include "TestSupport.h"
#include "ToastTexts.h"
#include "foundation/KoGeneralMethod.h"
#include "foundation/UrlOpener.h"
#include "app/AppDelegate.h"
#include "foundation/MemorySecretStore.h"
#include "login/KoLoginViewController.h"
#include "login/KoLoginView.h"
#include "session/UserManager.h"
#include "network/NetworkClient.h"
#include "push/GCDSocketManager.h"
#include "ui/KoProgressHUD.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// An HTTP server on 127.0.0.1 that holds every request until the test lets
// the answer go, so a test can act while a request is in flight.
class HeldReplyServer : public QObject
{
public:
    // Each connection collects bytes per socket until the header and Content-Length bytes of body
    // have arrived; only then is the body stored and the socket held.
    HeldReplyServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // The buffer is per socket, so a request split over several reads is joined
                    // before it is parsed.
                    QByteArray &buffer = m_buffers[socket];
                    buffer += socket->readAll();
                    // Until the blank line that ends the header arrives, nothing is parsed.
                    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
                    if (headerEnd < 0)
                        return;
                    // The header is lowercased, so "Content-Length" matches in any case.
                    const QByteArray lower = buffer.left(headerEnd).toLower();
                    const qsizetype lengthAt = lower.indexOf("content-length:");
                    // 15 is the length of "content-length:". For "Content-Length: 42\r\n" the
                    // slice from after the colon to the next CRLF is " 42", which trims to 42.
                    // With no such header, the length is 0.
                    const qsizetype length =
                        lengthAt < 0 ? 0 : lower.mid(lengthAt + 15, lower.indexOf("\r\n", lengthAt) - lengthAt - 15)
                                               .trimmed()
                                               .toLongLong();
                    // Waits for more reads while the bytes after the header's four CRLF bytes are
                    // fewer than the declared length.
                    if (buffer.size() - headerEnd - 4 < length)
                        return;
                    // Only the body is kept; requestCount() and tests read these bodies.
                    bodies.append(buffer.mid(headerEnd + 4, length));
                    // The buffer is cleared so the next request on the same socket starts fresh.
                    buffer.clear();
                    m_waiting.append(socket);
                });
            }
        });
        // Port 0 lets the system pick a free port, which baseUrl() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }
    // Counts requests whose bodies were fully read, held or already answered.
    int requestCount() const { return int(bodies.size()); }

    // Answers every held request with the JSON body.
    void release(const QByteArray &json)
    {
        // A held socket closed by the client is now null through its QPointer and is skipped.
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_waiting)) {
            if (!socket)
                continue;
            // Each answer carries the same JSON with Connection: close, so the client never reuses
            // the socket for another request.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(json.size()) + "\r\n\r\n" + json);
            socket->flush();
        }
        // Clearing the list means a second release() only answers requests that arrived after the
        // first.
        m_waiting.clear();
    }

    // Public so tests can parse the raw bodies that were sent, in order of arrival.
    QList<QByteArray> bodies;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_waiting;
};

// A fresh session and API client, a delegate whose main window the test can
// see open, and a push socket that goes nowhere harmful.
class LoginTest : public testing::Test
{
protected:
    // The timestamp the login screen's clock returns, and the number tests mix into the expected
    // password digest.
    static constexpr qint64 kFixedTime = 1700000000;

    void SetUp() override
    {
        // The remembered login lives in the settings, which outlast a test.
        QSettings().clear();
        // Each test gets a session backed by an in-memory secret store.
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
        NetworkClient::resetForTesting();
        // Port 0 lets the system pick a free port for the push listener.
        ASSERT_TRUE(push.listen(QHostAddress::LocalHost, 0));
        socket = std::make_unique<GCDSocketManager>(QStringLiteral("127.0.0.1"), push.serverPort());
        GCDSocketManager::setSharedForTests(socket.get());
        delegate = std::make_unique<AppDelegate>();
        // Counts every main window the delegate opens; the tests read this count to know whether a
        // login went through.
        delegate->setMainWindowFactory([this] {
            ++mainWindowsOpened;
            return create<KoBaseWindowController>();
        });
    }

    void TearDown() override
    {
        // The controller is deleted while the delegate it was connected to still exists; if it is
        // already gone, the QPointer is null and nothing is deleted.
        delete controller.data();
        delegate.reset();
        GCDSocketManager::setSharedForTests(nullptr);
        socket.reset();
        // Flushes deleteLater deletions so windows from this test do not linger into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A login screen with a short wait, a fixed clock and a known word.
    KoLoginViewController *makeController(const QUrl &api)
    {
        // The client's base URL must be set before the controller is built, because its first
        // login may start at once.
        NetworkClient::shareClient().setBaseUrl(api);
        controller = create<KoLoginViewController>();
        delegate->connectScreen(controller);
        // A 30 ms wait before the request goes out leaves room for the tests that cancel within
        // it.
        controller->setPendingLoginDelayMs(30);
        // A fixed clock and sign word make the signed password repeatable: the digest of
        // "phone&password:wordxy", then the digest again with 1700000000 appended.
        controller->setClock([] { return kFixedTime; });
        controller->setSignWord(QStringLiteral("wordxy"));
        controller->view()->show();
        return controller;
    }

    void type(const QString &phone, const QString &password)
    {
        controller->loginView()->phoneTextField()->setText(phone);
        controller->loginView()->passwordTextField()->setText(password);
    }

    bool formShown() const
    {
        // The form counts as shown only when the phone field is visible and the cancel button of
        // the waiting look is hidden.
        return controller->loginView()->phoneTextField()->isVisible() && !controller->cancleAutoLogin()->isVisible();
    }

    QStringList toasts() const { return toastTexts(controller->view()); }

    QTcpServer push;
    std::unique_ptr<GCDSocketManager> socket;
    std::unique_ptr<AppDelegate> delegate;
    QPointer<KoLoginViewController> controller;
    int mainWindowsOpened = 0;
};
