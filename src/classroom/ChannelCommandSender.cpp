/*
 * Each send queues a task on m_queue. The task builds the texts and then, holding m_mutex, hands
 * them to the client if one is open. open and close take the same mutex, so close waits for any
 * hand-over under way.
 */
#include "classroom/ChannelCommandSender.h"

#include "classroom/ChannelChunkPlanner.h"
#include "courses/KoUserAgroaInfo.h"
#include "kits/signaling/AgoraAPI.h"

ChannelCommandSender::~ChannelCommandSender()
{
    // Closing first makes tasks still queued find no client and send nothing; waiting afterwards
    // keeps any of them from running on a destroyed sender.
    close();
    m_queue.waitForIdle();
}

void ChannelCommandSender::open(AgoraAPI *client, const QString &channel)
{
    QMutexLocker lock(&m_mutex);
    m_client = client;
    m_channel = channel;
}

void ChannelCommandSender::close()
{
    QMutexLocker lock(&m_mutex);
    m_client = nullptr;
}

void ChannelCommandSender::withClient(const std::function<void(AgoraAPI &, const QString &)> &step)
{
    QMutexLocker lock(&m_mutex);
    if (m_client)
        step(*m_client, m_channel);
}

void ChannelCommandSender::sendChannel(const QString &command, const SignalingMessageId &msgID,
                                       SignalingSendFailure failed)
{
    m_queue.async([this, command, msgID, failed = std::move(failed)] {
        // The clock is read when the task runs, and every chunk command of this command carries it
        // as its "id".
        const QStringList texts = ChannelChunkPlanner::plan(command, KoUserAgroaInfo::shareRole().timeStampNUM());
        withClient([&](AgoraAPI &client, const QString &channel) {
            client.messageChannelSendAll(channel, texts, msgID, failed);
        });
    });
}

void ChannelCommandSender::sendInstant(const QString &account, const QString &msg, const SignalingMessageId &msgID)
{
    m_queue.async([this, account, msg, msgID] {
        withClient([&](AgoraAPI &client, const QString &) { client.messageInstantSend(account, 0, msg, msgID); });
    });
}
