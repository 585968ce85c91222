/*
 * Each callback the constructor installs holds its own copy of one shared State, so recording goes
 * on whichever thread the client calls back on, even after the recorder is destroyed. The readers
 * take the mutex and return copies. Tests read events() or threads(), count one entry, or block in
 * waitFor(), which keeps the event loop running so queued callbacks can arrive. clear() starts a
 * fresh event list between phases of a test.
 */
#pragma once

#include "TestSupport.h"
#include "kits/signaling/AgoraAPI.h"

#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <memory>

// Sets every callback of a signaling client and writes each event down as a
// short text ("joined:CHANNEL", "channel:CHANNEL:FROM:MSG", "sendOk:ID" ...),
// with the threads they ran on. A message identifier reads "<none>" when absent.
class SignalingRecorder
{
public:
    explicit SignalingRecorder(AgoraAPI &api)
    {
        // Captured by value into the two send callbacks, which outlive this constructor.
        const auto id = [](const SignalingMessageId &msgID) { return msgID ? *msgID : QStringLiteral("<none>"); };
        // The capture copies the shared pointer; m_state is already set here because member
        // initializers run before the constructor body.
        api.setOnLoginSuccess([state = m_state] { add(*state, QStringLiteral("loginSuccess")); });
        api.setOnLoginFailed([state = m_state](int code) { add(*state, QStringLiteral("loginFailed:%1").arg(code)); });
        api.setOnError([state = m_state](int code, const QString &) { add(*state, QStringLiteral("error:%1").arg(code)); });
        api.setOnChannelJoined([state = m_state](const QString &channel) { add(*state, QStringLiteral("joined:") + channel); });
        api.setOnChannelJoinFailed(
            [state = m_state](const QString &channel, int code) { add(*state, QStringLiteral("joinFailed:%1:%2").arg(channel).arg(code)); });
        api.setOnChannelUserJoined([state = m_state](const QString &account) { add(*state, QStringLiteral("userJoined:") + account); });
        // An empty list is recorded as "userList:".
        api.setOnChannelUserList([state = m_state](const QStringList &accounts) { add(*state, QStringLiteral("userList:") + accounts.join(u',')); });
        api.setOnMessageChannelReceive([state = m_state](const QString &channel, const QString &from, const QString &msg) {
            // The three-argument arg() substitutes all at once, so a "%1" inside a message text is
            // not expanded again.
            add(*state, QStringLiteral("channel:%1:%2:%3").arg(channel, from, msg));
        });
        api.setOnMessageInstantReceive(
            [state = m_state](const QString &from, const QString &msg) { add(*state, QStringLiteral("instant:%1:%2").arg(from, msg)); });
        api.setOnMessageSendSuccess([state = m_state, id](const SignalingMessageId &msgID) { add(*state, QStringLiteral("sendOk:") + id(msgID)); });
        api.setOnMessageSendError([state = m_state, id](const SignalingMessageId &msgID, int code) {
            add(*state, QStringLiteral("sendError:%1:%2").arg(id(msgID)).arg(code));
        });
        api.setOnLogout([state = m_state](int code) { add(*state, QStringLiteral("logout:%1").arg(code)); });
        api.setOnChannelUserLeaved([state = m_state](const QString &account) { add(*state, QStringLiteral("userLeft:") + account); });
        api.setOnReconnecting([state = m_state] { add(*state, QStringLiteral("reconnecting")); });
        api.setOnReconnected([state = m_state] { add(*state, QStringLiteral("reconnected")); });
    }

    // A copy taken under the lock, so a caller can read it while callbacks on other threads keep
    // appending.
    QStringList events() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->events;
    }
    QSet<QThread *> threads() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->threads;
    }
    // Counts entries equal to the whole text, not entries that only start with it.
    int count(const QString &event) const { return int(events().count(event)); }
    bool waitFor(const QString &event, int timeoutMs = 5000) const
    {
        // Every pass of waitUntil takes a fresh copy. An entry recorded before the call also
        // counts, so call clear() first to wait for a new one.
        return waitUntil([&] { return events().contains(event); }, timeoutMs);
    }
    void clear()
    {
        // Only the events are emptied: threads() keeps every thread seen since construction.
        QMutexLocker lock(&m_state->mutex);
        m_state->events.clear();
    }

private:
    // Shared with the callbacks: one may still run after the recorder is gone.
    struct State
    {
        QMutex mutex;
        QStringList events;
        QSet<QThread *> threads;
    };

    // Static and given the State, since it runs from callbacks that may outlive the recorder.
    static void add(State &state, const QString &event)
    {
        QMutexLocker lock(&state.mutex);
        state.events.append(event);
        state.threads.insert(QThread::currentThread());
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
