#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP relay on 127.0.0.1 in front of a local server, for tests of what a
// client does when its path dies. Each accepted connection is paired with one
// to the target port. goSilent() keeps every connection open but stops passing
// bytes both ways, the way a Wi-Fi hand-over or a sleeping router does: with
// SilenceMode::Hold the bytes of the gap are kept and delivered on resume()
// (a path that stalled), with SilenceMode::Drop they are thrown away (a path
// that lost them). Connections made while silent are accepted and their bytes
// held until resume() in either mode, as a connect retried over a dead path
// goes through once it is back. cutAll() closes every connection at once.
class SilentTcpForwarder : public QObject
{
    Q_OBJECT
public:
    enum class SilenceMode { Hold, Drop };

    explicit SilentTcpForwarder(QObject *parent = nullptr);
    ~SilentTcpForwarder() override;

    // Listens on 127.0.0.1, port 0, and forwards to 127.0.0.1:targetPort.
    bool listen(quint16 targetPort);
    quint16 port() const { return m_server.serverPort(); }

    void goSilent(SilenceMode mode = SilenceMode::Drop);
    void resume();
    void cutAll();

    int connectionCount() const { return int(m_pairs.size()); }
    // Milliseconds since bytes last went on to a client: a client cannot
    // have heard anything for longer than this.
    qint64 msSinceLastToClient() const { return m_lastToClient.elapsed(); }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray heldToUpstream;
        QByteArray heldToClient;
        bool openedDuringSilence = false;
    };

    void acceptPending();
    void pass(Pair *pair, QTcpSocket *from);
    void flushHeld(Pair *pair);
    void closePair(Pair *pair);

    QTcpServer m_server;
    quint16 m_targetPort = 0;
    bool m_silent = false;
    SilenceMode m_mode = SilenceMode::Drop;
    QList<Pair *> m_pairs;
    QElapsedTimer m_lastToClient;
};
