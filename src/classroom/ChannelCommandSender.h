#pragma once

#include "foundation/Threads.h"
#include "kits/signaling/SignalingCallbacks.h"

#include <QMutex>
#include <QString>

#include <functional>

class AgoraAPI;

// The lesson's one way out: every channel command and instant message goes
// through one serial queue, so they reach the signaling client in the order
// they were made, and the pieces of a long command follow each other with
// nothing between them. Cutting a command into pieces happens on the queue's
// thread, off the caller's.
//
// From any thread. Once closed nothing more is sent; close() waits for a
// command being handed over, so none goes out after it returns.
class ChannelCommandSender
{
public:
    ChannelCommandSender() = default;
    // Waits for the queue: nothing runs once the sender is gone.
    ~ChannelCommandSender();
    ChannelCommandSender(const ChannelCommandSender &) = delete;
    ChannelCommandSender &operator=(const ChannelCommandSender &) = delete;

    // The client and channel of the lesson; nothing is sent before.
    void open(AgoraAPI *client, const QString &channel);
    void close();

    // A command on the channel, whole or in chunk commands, which the client
    // admits or refuses together; failed runs once if it gives the command up.
    void sendChannel(const QString &command, const SignalingMessageId &msgID, SignalingSendFailure failed = {});
    void sendInstant(const QString &account, const QString &msg, const SignalingMessageId &msgID);
    // Waits until everything queued so far has been handed to the client
    // (the queue holds only the lesson's own commands: a short wait).
    void flush() { m_queue.waitForIdle(); }

private:
    // Runs the step with the client unless closed; under the lock, so that a
    // close waits for it.
    void withClient(const std::function<void(AgoraAPI &, const QString &channel)> &step);

    QMutex m_mutex;
    AgoraAPI *m_client = nullptr; // guarded by m_mutex
    QString m_channel;            // guarded by m_mutex
    SerialQueue m_queue;
};
