#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

class SoundServerLinkRelay;

// A relay between this process's sound server client and a PrivateSoundServer,
// on a thread of its own, for tests of what the client does while the
// server's answers are on their way. holdAnswersAfter() lets everything
// through until the client sends the given command of the server's native
// protocol; from then on what the server sends back is held until release(),
// which also stops waiting for the command.
// The server must run without shared memory, so that every byte goes through
// the socket.
class SoundServerLink
{
public:
    // Commands of the native protocol, as the client sends them.
    static constexpr quint32 kDrainPlaybackStream = 12;

    SoundServerLink() = default;
    ~SoundServerLink();

    // Listens next to the server's socket (a path).
    bool start(const QString &serverSocket);
    QString address() const { return QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/link"); }

    void holdAnswersAfter(quint32 command);
    bool answersHeld() const { return m_holding.load(); }
    void release();

private:
    friend class SoundServerLinkRelay;

    QTemporaryDir m_dir;
    QThread m_thread;
    QObject m_context; // lives on m_thread: queued calls run there
    SoundServerLinkRelay *m_relay = nullptr; // made and used on m_thread only
    std::atomic<qint64> m_holdAfter{-1};
    std::atomic<bool> m_holding{false};
};
