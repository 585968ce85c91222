#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

// A message identifier as the program gives it: none and the empty text are
// different identifiers.
using SignalingMessageId = std::optional<QString>;

// Told, on the client's thread, that a request was refused or finally given
// up, with its code. It runs even after the callbacks are cleared: whatever
// it reaches must outlive it or be checked for.
using SignalingSendFailure = std::function<void(int ecode)>;

// What the signaling client reports, one function per event.
struct SignalingCallbackSet
{
    std::function<void()> onLoginSuccess;
    std::function<void(int ecode)> onLoginFailed;
    std::function<void(int ecode, const QString &description)> onError;
    std::function<void(const QString &channelID)> onChannelJoined;
    std::function<void(const QString &channelID, int ecode)> onChannelJoinFailed;
    std::function<void(const QString &account)> onChannelUserJoined;
    std::function<void(const QStringList &accounts)> onChannelUserList;
    std::function<void(const QString &channelID, const QString &account, const QString &msg)> onMessageChannelReceive;
    std::function<void(const QString &account, const QString &msg)> onMessageInstantReceive;
    std::function<void(const SignalingMessageId &msgID)> onMessageSendSuccess;
    std::function<void(const SignalingMessageId &msgID, int ecode)> onMessageSendError;
    std::function<void(int ecode)> onLogout;
    std::function<void(const QString &account)> onChannelUserLeaved;
    std::function<void()> onReconnecting;
    std::function<void()> onReconnected;
};

// The callbacks shared between the program's threads and the client's thread.
// A callback runs on its own copy, outside the lock: clear() never waits for
// the client's thread, and a callback that had started (or was just about to)
// may still run after it returns. Callbacks therefore keep alive, or check,
// whatever they reach.
class SignalingCallbacks
{
public:
    template <class Function>
    void set(Function SignalingCallbackSet::*member, Function function)
    {
        const std::lock_guard lock(m_mutex);
        m_set.*member = std::move(function);
    }

    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_set = {};
    }

    // Runs the callback if it is set.
    template <class Function, class... Args>
    void invoke(Function SignalingCallbackSet::*member, Args &&...args)
    {
        Function function;
        {
            const std::lock_guard lock(m_mutex);
            function = m_set.*member;
        }
        if (function)
            function(std::forward<Args>(args)...);
    }

private:
    std::mutex m_mutex;
    SignalingCallbackSet m_set;
};
