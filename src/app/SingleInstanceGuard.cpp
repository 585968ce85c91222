/*
 * The first copy listens on a socket named for the user and emits reopenRequested for each
 * "reopen" line that a later copy writes. becomePrimary picks this process's role by first trying
 * to reach a listening copy, and listens itself only when none answers.
 */
#include "app/SingleInstanceGuard.h"

#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr int kAnswerTimeoutMs = 1000;
// Compared with the whole line read, newline included, so the writer and the reader must use this
// same text.
const QByteArray kReopenRequest = QByteArrayLiteral("reopen\n");
} // namespace

QString SingleInstanceGuard::defaultServerName()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/vantiko-student");
}

SingleInstanceGuard::SingleInstanceGuard(QString serverName, QObject *parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
{
    // Only the same user may connect.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A line that is not yet complete stays buffered and is checked again on the next
                // readyRead.
                if (socket->canReadLine() && socket->readLine() == kReopenRequest)
                    emit reopenRequested();
            });
        }
    });
}

bool SingleInstanceGuard::becomePrimary()
{
    if (askRunningCopyToReopen())
        return false;
    // Nobody answered: a socket file left by a copy that crashed is stale.
    QLocalServer::removeServer(m_serverName);
    if (m_server.listen(m_serverName))
        return true;
    // Another copy may have started in the meantime.
    return !askRunningCopyToReopen();
}

bool SingleInstanceGuard::askRunningCopyToReopen()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    // Reaching the socket is the answer: once connected, this counts as success whether or not the
    // write completes.
    if (!socket.waitForConnected(kAnswerTimeoutMs))
        return false;
    socket.write(kReopenRequest);
    socket.waitForBytesWritten(kAnswerTimeoutMs);
    socket.disconnectFromServer();
    return true;
}
