/*
 * Runs a MediaRelay on a QThread of its own and passes each call from the service's thread to it.
 * A context object living on that thread receives the queued calls, and run blocks until each one
 * returns. Construction starts the thread and builds the relay there before returning; destruction
 * deletes the relay and the context on that thread before stopping it.
 */
#include "media/MediaRelayThread.h"

#include "SeedData.h"
#include "media/MediaRelay.h"

#include <QHostAddress>
#include <QTcpSocket>

MediaRelayThread::MediaRelayThread(const SeedData &seed)
    : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("media relay"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // Made on its thread, so that its timers and sockets belong there.
    run([this, &seed] { m_relay = new MediaRelay(seed); });
}

MediaRelayThread::~MediaRelayThread()
{
    run([this] {
        delete m_relay;
        delete m_context;
    });
    m_thread.quit();
    m_thread.wait();
}

void MediaRelayThread::accept(QTcpSocket *socket)
{
    // moveToThread must be called from the socket's current thread and needs the socket
    // unparented. The hand-over is queued without waiting, so the relay takes the socket a little
    // later.
    socket->moveToThread(&m_thread);
    QMetaObject::invokeMethod(m_context, [this, socket] { m_relay->accept(socket); }, Qt::QueuedConnection);
}

quint16 MediaRelayThread::listen(const QHostAddress &host, quint16 port, QString *errorText)
{
    const auto [listening, error] = run([this, host, port] {
        QString failure;
        const quint16 bound = m_relay->listen(host, port, &failure);
        return std::pair(bound, failure);
    });
    // errorText is written only on failure and only when it is given.
    if (errorText && !listening)
        *errorText = error;
    return listening;
}

void MediaRelayThread::teacherJoin(const Lesson &lesson)
{
    run([this, lesson] { m_relay->teacherJoin(lesson); });
}

void MediaRelayThread::teacherMute(std::optional<bool> video, std::optional<bool> audio)
{
    run([this, video, audio] { m_relay->teacherMute(video, audio); });
}

void MediaRelayThread::teacherLeave()
{
    run([this] { m_relay->teacherLeave(); });
}

int MediaRelayThread::drop(quint64 uid)
{
    return run([this, uid] { return m_relay->drop(uid); });
}

QJsonObject MediaRelayThread::received() const
{
    return run([this] { return m_relay->received(); });
}

QJsonObject MediaRelayThread::recentSound(quint64 uid) const
{
    return run([this, uid] { return m_relay->recentSound(uid); });
}
