#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;
struct ServiceState;

// The push socket: clients announce their login state ("type" 2 or 3 with
// their "token"); the service remembers which connection holds which
// account and, when the account signs in on another connection, tells the
// older one {"reply":3}.
class PushServer : public QObject
{
    Q_OBJECT

public:
    explicit PushServer(ServiceState &state, QObject *parent = nullptr);
    ~PushServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    // Sends {"reply":3} to the connection holding the user mark; answers
    // whether one did.
    bool sendSignedInElsewhere(const QString &userMark);
    QStringList connectedUserMarks() const { return m_connectionByUserMark.keys(); }

private:
    void accept();
    void handle(QTcpSocket *socket, const QJsonObject &message);
    void forget(QTcpSocket *socket);
    static void send(QTcpSocket *socket, const QJsonObject &message);

    ServiceState &m_state;
    QHash<QString, QPointer<QTcpSocket>> m_connectionByUserMark;
    QTcpServer m_server;
};
