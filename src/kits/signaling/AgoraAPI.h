#pragma once

#include "kits/signaling/SignalingCallbacks.h"
#include "kits/signaling/SignalingTransport.h"

#include <QObject>
#include <QThread>

#include <memory>

class SignalingSession;

// The signaling client: logs in to the signaling service, joins channels and
// exchanges channel and instant messages. Every operation returns at once;
// calls from any thread reach the client's own thread in the order they were
// made, and results come back only through the callbacks, which run on that
// thread in the order the events arrived.
//
// A login's answers never come before the caller's current turn of its event
// loop has ended, so callbacks set right after login2() are in place for them.
class AgoraAPI
{
public:
    // secondMs: the length of one second of the login retry budget.
    AgoraAPI(const QString &appId, SignalingTransportFactory transport, int secondMs = 1000);
    // Not from one of its callbacks.
    ~AgoraAPI();
    AgoraAPI(const AgoraAPI &) = delete;
    AgoraAPI &operator=(const AgoraAPI &) = delete;

    // The one client of the process, bound to the first application id asked
    // for; it talks to the deployment's signaling address.
    static AgoraAPI *getInstanceWithoutMedia(const QString &appId);
    // Tests put a client of their own in its place (none: made anew on next use).
    static void setSharedInstanceForTesting(std::unique_ptr<AgoraAPI> instance);

    QString appId() const { return m_appId; }
    QThread *clientThread() const { return m_thread.get(); }

    // Makes retry_count attempts within retry_time_in_s; answered by
    // onLoginSuccess, or onLoginFailed (201 unreachable, 202 refused). After
    // onLogout(102), or onLogout(202) when the service refused the session's
    // key while resuming, the service may still hold the session for a while:
    // a login of the same account then resumes it, requests made meanwhile
    // included.
    void login2(const QString &appId, const QString &account, const QString &token, quint32 uid,
                const QString &deviceID, int retry_time_in_s, int retry_count);
    void channelJoin(const QString &channelID);
    void channelLeave(const QString &channelID);
    // Answered by onLogout(101).
    void logout();
    void messageChannelSend(const QString &channelID, const QString &msg, const SignalingMessageId &msgID);
    // The pieces of one command, in order, admitted or refused together; each
    // piece is answered like a message of its own. failed, if set, runs once,
    // on the client's thread, if any piece is refused or given up (309 when
    // every piece went out before the session was lost: it may have arrived).
    void messageChannelSendAll(const QString &channelID, const QStringList &msgs, const SignalingMessageId &msgID,
                               SignalingSendFailure failed = {});
    // uid is not used: the account names the receiver.
    void messageInstantSend(const QString &account, quint32 uid, const QString &msg, const SignalingMessageId &msgID);

    // Drops every callback without waiting for the client's thread: one that
    // had already started may still finish.
    void clearCallbacks() { m_callbacks.clear(); }

#define AGORA_API_CALLBACK(Setter, member)                                                          \
    void Setter(decltype(SignalingCallbackSet::member) callback)                                    \
    {                                                                                               \
        m_callbacks.set(&SignalingCallbackSet::member, std::move(callback));                        \
    }
    AGORA_API_CALLBACK(setOnLoginSuccess, onLoginSuccess)
    AGORA_API_CALLBACK(setOnLoginFailed, onLoginFailed)
    AGORA_API_CALLBACK(setOnError, onError)
    AGORA_API_CALLBACK(setOnChannelJoined, onChannelJoined)
    AGORA_API_CALLBACK(setOnChannelJoinFailed, onChannelJoinFailed)
    AGORA_API_CALLBACK(setOnChannelUserJoined, onChannelUserJoined)
    AGORA_API_CALLBACK(setOnChannelUserList, onChannelUserList)
    AGORA_API_CALLBACK(setOnMessageChannelReceive, onMessageChannelReceive)
    AGORA_API_CALLBACK(setOnMessageInstantReceive, onMessageInstantReceive)
    AGORA_API_CALLBACK(setOnMessageSendSuccess, onMessageSendSuccess)
    AGORA_API_CALLBACK(setOnMessageSendError, onMessageSendError)
    AGORA_API_CALLBACK(setOnLogout, onLogout)
    AGORA_API_CALLBACK(setOnChannelUserLeaved, onChannelUserLeaved)
    AGORA_API_CALLBACK(setOnReconnecting, onReconnecting)
    AGORA_API_CALLBACK(setOnReconnected, onReconnected)
#undef AGORA_API_CALLBACK

private:
    class OperationQueue;

    void enqueue(std::function<void(SignalingSession &)> operation, bool afterCallerTurn = false);

    QString m_appId;
    SignalingCallbacks m_callbacks;
    std::unique_ptr<QThread> m_thread;
    SignalingSession *m_session = nullptr; // lives on m_thread
    std::shared_ptr<OperationQueue> m_operations;
};
