#pragma once

#include <QJsonObject>
#include <QObject>
#include <QThread>

#include <future>
#include <memory>
#include <optional>
#include <type_traits>

class MediaRelay;
class QHostAddress;
class QTcpSocket;
struct Lesson;
class SeedData;

// The media relay on a thread of its own, so that relaying sound never waits
// behind the service's other work (signaling bursts, HTTP, page pictures).
// Offers the relay's operations to the service's thread: each runs on the
// relay's thread, and those with an answer wait for it.
class MediaRelayThread
{
public:
    explicit MediaRelayThread(const SeedData &seed);
    ~MediaRelayThread();

    // Takes an unparented connection of the calling thread whose WebSocket
    // handshake is still unread in it; the relay owns it.
    void accept(QTcpSocket *socket);
    quint16 listen(const QHostAddress &host, quint16 port, QString *errorText);

    void teacherJoin(const Lesson &lesson);
    void teacherMute(std::optional<bool> video, std::optional<bool> audio);
    void teacherLeave();

    int drop(quint64 uid = 0);
    QJsonObject received() const;
    QJsonObject recentSound(quint64 uid) const;

private:
    // Runs the work on the relay's thread and waits for its result. The work
    // holds copies of what it reads and hands its result back by value, so
    // the relay's thread never reads the caller's stack; the future carries
    // the hand-back, which a thread checker sees (a blocking queued call's
    // wake-up happens inside the toolkit, where it cannot). Should the call
    // be dropped unrun, the task goes with it and the wait ends in an
    // exception rather than hanging.
    template <typename Work>
    std::invoke_result_t<Work> run(Work work) const
    {
        using Result = std::invoke_result_t<Work>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
        std::future<Result> result = task->get_future();
        QMetaObject::invokeMethod(m_context, [task] { (*task)(); }, Qt::QueuedConnection);
        return result.get();
    }

    QThread m_thread;
    QObject *m_context; // lives on m_thread: calls queued to it run there
    MediaRelay *m_relay = nullptr;
};
