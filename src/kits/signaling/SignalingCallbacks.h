#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

// A message identifier as the program gives it: none and the empty text are
// different identifiers.
using SignalingMessageId = std::optional<QString>;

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
// A callback runs under the lock, so clear() from another thread returns only
// once no old callback runs; from inside a callback it returns at once (the
// running callback finishes on its own copy).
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
        const std::lock_guard lock(m_mutex);
        const Function function = m_set.*member;
        if (function)
            function(std::forward<Args>(args)...);
    }

private:
    std::recursive_mutex m_mutex;
    SignalingCallbackSet m_set;
};
