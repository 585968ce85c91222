#include "HttpPortListener.h"
#include "TestSupport.h"

#include <QHostAddress>
#include <QSemaphore>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// A client on a thread of its own with a blocking socket, so that it goes on
// while the listener's thread is held up.
void sendInTwo(quint16 port, const QByteArray &first, QSemaphore *mayGoOn, const QByteArray &second)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        ::send(fd, first.constData(), size_t(first.size()), 0);
        if (mayGoOn->tryAcquire(1, kWaitTimeoutMs))
            ::send(fd, second.constData(), size_t(second.size()), 0);
    }
    ::close(fd);
}

} // namespace

// The taker moves the upgrade's connection to a thread of its own, as the
// media relay does, and reads there what the client sends after the request.
// It waits for that before it lets the listener's thread go on: the listener's
// thread may be held up right after the hand-over on a busy machine, and what
// the client sends meanwhile must still be announced on the taker's thread.
TEST(HttpPortListenerTest, AnUpgradeTakenToAnotherThreadIsReadThereWhileTheListenerIsHeldUp)
{
    QThread takerThread;
    takerThread.start();
    QSemaphore clientMayGoOn;
    QSemaphore readOnTakerThread;
    QTcpSocket *taken = nullptr;
    bool readWhileHeldUp = false;
    HttpPortListener listener(QByteArrayLiteral("/media"), [&](QTcpSocket *socket) {
        socket->moveToThread(&takerThread);
        QMetaObject::invokeMethod(socket, [socket, &clientMayGoOn, &readOnTakerThread] {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &readOnTakerThread] {
                if (socket->peek(socket->bytesAvailable()).endsWith("after the request"))
                    readOnTakerThread.release();
            });
            clientMayGoOn.release();
        }, Qt::QueuedConnection);
        readWhileHeldUp = readOnTakerThread.tryAcquire(1, kWaitTimeoutMs);
        taken = socket;
    });
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));

    std::thread client(sendInTwo, listener.serverPort(),
                       QByteArrayLiteral("GET /media HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n"
                                         "Connection: Upgrade\r\n\r\n"),
                       &clientMayGoOn, QByteArrayLiteral("after the request"));
    EXPECT_TRUE(waitUntil([&] { return taken != nullptr; }));
    EXPECT_TRUE(readWhileHeldUp);
    clientMayGoOn.release();
    client.join();
    if (taken)
        QMetaObject::invokeMethod(taken, [taken] { delete taken; }, Qt::BlockingQueuedConnection);
    takerThread.quit();
    takerThread.wait();
}
