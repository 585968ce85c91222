#pragma once

#include "TestSupport.h"
#include "kits/signaling/AgoraAPI.h"

#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>

// Sets every callback of a signaling client and writes each event down as a
// short text ("joined:CHANNEL", "channel:CHANNEL:FROM:MSG", "sendOk:ID" ...),
// with the threads they ran on. A message identifier reads "<none>" when absent.
class SignalingRecorder
{
public:
    explicit SignalingRecorder(AgoraAPI &api)
    {
        const auto id = [](const SignalingMessageId &msgID) { return msgID ? *msgID : QStringLiteral("<none>"); };
        api.setOnLoginSuccess([this] { add(QStringLiteral("loginSuccess")); });
        api.setOnLoginFailed([this](int code) { add(QStringLiteral("loginFailed:%1").arg(code)); });
        api.setOnError([this](int code, const QString &) { add(QStringLiteral("error:%1").arg(code)); });
        api.setOnChannelJoined([this](const QString &channel) { add(QStringLiteral("joined:") + channel); });
        api.setOnChannelJoinFailed(
            [this](const QString &channel, int code) { add(QStringLiteral("joinFailed:%1:%2").arg(channel).arg(code)); });
        api.setOnChannelUserJoined([this](const QString &account) { add(QStringLiteral("userJoined:") + account); });
        api.setOnChannelUserList([this](const QStringList &accounts) { add(QStringLiteral("userList:") + accounts.join(u',')); });
        api.setOnMessageChannelReceive([this](const QString &channel, const QString &from, const QString &msg) {
            add(QStringLiteral("channel:%1:%2:%3").arg(channel, from, msg));
        });
        api.setOnMessageInstantReceive(
            [this](const QString &from, const QString &msg) { add(QStringLiteral("instant:%1:%2").arg(from, msg)); });
        api.setOnMessageSendSuccess([this, id](const SignalingMessageId &msgID) { add(QStringLiteral("sendOk:") + id(msgID)); });
        api.setOnMessageSendError([this, id](const SignalingMessageId &msgID, int code) {
            add(QStringLiteral("sendError:%1:%2").arg(id(msgID)).arg(code));
        });
        api.setOnLogout([this](int code) { add(QStringLiteral("logout:%1").arg(code)); });
        api.setOnChannelUserLeaved([this](const QString &account) { add(QStringLiteral("userLeft:") + account); });
        api.setOnReconnecting([this] { add(QStringLiteral("reconnecting")); });
        api.setOnReconnected([this] { add(QStringLiteral("reconnected")); });
    }

    QStringList events() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    QSet<QThread *> threads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_threads;
    }
    int count(const QString &event) const { return int(events().count(event)); }
    bool waitFor(const QString &event, int timeoutMs = 5000) const
    {
        return waitUntil([&] { return events().contains(event); }, timeoutMs);
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_events.clear();
    }

private:
    void add(const QString &event)
    {
        QMutexLocker lock(&m_mutex);
        m_events.append(event);
        m_threads.insert(QThread::currentThread());
    }

    mutable QMutex m_mutex;
    QStringList m_events;
    QSet<QThread *> m_threads;
};
