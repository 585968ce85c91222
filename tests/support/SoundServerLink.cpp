/*
 * The test thread starts the link, which moves m_context to its own thread and builds the relay
 * there; from then on every socket event runs on that thread. Each connection to the link's socket
 * is paired with one to the real server. Client bytes pass through toServer(), which scans whole
 * frames for the awaited command. Server bytes gather in toClient(), which forwards them unless
 * holding. The two atomics carry state across threads: holdAnswersAfter() sets m_holdAfter from
 * the test thread, the relay turns it into m_holding, and release() queues the flush to the link
 * thread.
 */
#include "SoundServerLink.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

// Every frame starts with its payload's length and its channel; a command's
// payload starts with the command number, tagged as a 32-bit value.
namespace {

// The first four bytes hold the payload length and the next four the channel, both big-endian; the
// rest of the header is skipped.
constexpr int kFrameHeaderBytes = 20;
constexpr quint32 kCommandChannel = 0xffffffffu;
constexpr char kU32Tag = 'L';

} // namespace

class SoundServerLinkRelay : public QObject
{
public:
    SoundServerLinkRelay(SoundServerLink &link, QString serverSocket)
        : m_link(link)
        , m_serverSocket(std::move(serverSocket))
    {
        connect(&m_listener, &QLocalServer::newConnection, this, &SoundServerLinkRelay::accept);
    }
    // The sockets themselves are children of the relay or of its listener and go with it.
    ~SoundServerLinkRelay() override { qDeleteAll(m_pairs); }

    bool listen(const QString &path) { return m_listener.listen(path); }

    void release()
    {
        // Cleared first, or toClient() would keep holding.
        m_link.m_holding = false;
        for (Pair *pair : std::as_const(m_pairs))
            toClient(pair);
    }

private:
    struct Pair
    {
        QLocalSocket *client = nullptr;
        QLocalSocket *server = nullptr;
        QByteArray fromClient; // read but not yet parsed into whole frames
        QByteArray toClientHeld;
    };

    void accept()
    {
        while (QLocalSocket *client = m_listener.nextPendingConnection()) {
            auto *pair = new Pair;
            pair->client = client;
            pair->server = new QLocalSocket(this);
            m_pairs.append(pair);
            connect(client, &QLocalSocket::readyRead, this, [this, pair] { toServer(pair); });
            connect(pair->server, &QLocalSocket::readyRead, this, [this, pair] { toClient(pair); });
            // Bytes the client sent before the server connection was up wait in its buffer until
            // then.
            connect(pair->server, &QLocalSocket::connected, this, [this, pair] { toServer(pair); });
            pair->server->connectToServer(m_serverSocket);
        }
    }

    void toServer(Pair *pair)
    {
        if (pair->server->state() != QLocalSocket::ConnectedState)
            return;
        const QByteArray bytes = pair->client->readAll();
        pair->fromClient += bytes;
        watchCommands(pair);
        pair->server->write(bytes);
    }

    // Holds the server's answers from the first frame of the awaited command
    // on: set before the frame goes on, so no answer to it can slip through.
    void watchCommands(Pair *pair)
    {
        while (pair->fromClient.size() >= kFrameHeaderBytes) {
            const auto *header = reinterpret_cast<const uchar *>(pair->fromClient.constData());
            const quint32 length = qFromBigEndian<quint32>(header);
            // A partial frame stays in fromClient until the rest arrives: a payload length of 5
            // needs 25 bytes in all.
            if (pair->fromClient.size() < kFrameHeaderBytes + qsizetype(length))
                return;
            const quint32 channel = qFromBigEndian<quint32>(header + 4);
            const uchar *payload = header + kFrameHeaderBytes;
            if (channel == kCommandChannel && length >= 5 && payload[0] == kU32Tag
                && qint64(qFromBigEndian<quint32>(payload + 1)) == m_link.m_holdAfter.load()) {
                // One command, one hold: the wait ends once the command is seen.
                m_link.m_holdAfter = -1;
                m_link.m_holding = true;
            }
            pair->fromClient.remove(0, kFrameHeaderBytes + length);
        }
    }

    void toClient(Pair *pair)
    {
        // Read in full each time, so further data raises readyRead again.
        pair->toClientHeld += pair->server->readAll();
        if (m_link.m_holding)
            return;
        pair->client->write(pair->toClientHeld);
        pair->toClientHeld.clear();
    }

    SoundServerLink &m_link;
    QString m_serverSocket;
    QLocalServer m_listener;
    QList<Pair *> m_pairs;
};

SoundServerLink::~SoundServerLink()
{
    // Deleted on the link thread, which owns its sockets. Skipped when the thread never started,
    // since a blocking queued call would then not return.
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(&m_context, [this] { delete m_relay; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool SoundServerLink::start(const QString &serverSocket)
{
    if (!m_dir.isValid())
        return false;
    m_thread.setObjectName(QStringLiteral("sound-link"));
    m_context.moveToThread(&m_thread);
    m_thread.start();
    bool listening = false;
    // Made on the link's thread, so that its sockets belong there.
    QMetaObject::invokeMethod(&m_context, [&] {
        m_relay = new SoundServerLinkRelay(*this, serverSocket);
        listening = m_relay->listen(m_dir.path() + QStringLiteral("/link"));
    }, Qt::BlockingQueuedConnection);
    return listening;
}

void SoundServerLink::holdAnswersAfter(quint32 command)
{
    m_holdAfter = command;
}

void SoundServerLink::release()
{
    // Queued, not blocking: answersHeld() may still read true just after this returns.
    m_holdAfter = -1;
    QMetaObject::invokeMethod(&m_context, [this] { m_relay->release(); });
}
