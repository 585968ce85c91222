#include "PushServer.h"

#include "JsonObjectStream.h"
#include "ServiceState.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <memory>

namespace {

constexpr int kLoginStateFirst = 2;
constexpr int kLoginStateAgain = 3;
constexpr int kReplyLoginStateTaken = 1;
constexpr int kReplySignedInElsewhere = 3;

int integerOf(const QJsonValue &value)
{
    return value.isString() ? value.toString().trimmed().toInt() : value.toInt();
}

} // namespace

PushServer::PushServer(ServiceState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    connect(&m_server, &QTcpServer::newConnection, this, &PushServer::accept);
}

// The server's sockets are destroyed with it and report their disconnection
// from their own destructors, when they are no longer whole sockets to look
// up in the table: the table goes too, so they report to nobody.
PushServer::~PushServer()
{
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->disconnect(this);
}

bool PushServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

void PushServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto stream = std::make_shared<JsonObjectStream>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, stream] {
            for (const QJsonObject &message : stream->feed(socket->readAll()))
                handle(socket, message);
            if (stream->failed()) // a malformed stream ends only this connection
                socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            forget(socket);
            socket->deleteLater();
        });
    }
}

void PushServer::handle(QTcpSocket *socket, const QJsonObject &message)
{
    const int type = integerOf(message.value(QStringLiteral("type")));
    if (type != kLoginStateFirst && type != kLoginStateAgain)
        return; // heartbeats and anything else need no answer

    // The token, not the announced mark, decides whose connection this is.
    const Account *account = m_state.accountOfToken(message.value(QStringLiteral("token")).toString());
    if (!account)
        return;
    const QString userMark = account->userMark();
    const QPointer<QTcpSocket> holder = m_connectionByUserMark.value(userMark);
    if (holder && holder != socket)
        send(holder, {{QStringLiteral("reply"), kReplySignedInElsewhere}});
    forget(socket);
    m_connectionByUserMark.insert(userMark, socket);
    send(socket, {{QStringLiteral("reply"), kReplyLoginStateTaken}});
}

bool PushServer::sendSignedInElsewhere(const QString &userMark)
{
    const QPointer<QTcpSocket> holder = m_connectionByUserMark.value(userMark);
    if (!holder)
        return false;
    send(holder, {{QStringLiteral("reply"), kReplySignedInElsewhere}});
    return true;
}

void PushServer::forget(QTcpSocket *socket)
{
    for (auto it = m_connectionByUserMark.begin(); it != m_connectionByUserMark.end();) {
        if (it.value() == socket || !it.value())
            it = m_connectionByUserMark.erase(it);
        else
            ++it;
    }
}

void PushServer::send(QTcpSocket *socket, const QJsonObject &message)
{
    socket->write(QJsonDocument(message).toJson(QJsonDocument::Compact));
}
