#pragma once

#include "classroom/ChannelChunkReassembler.h"
#include "courses/KoClassAgoraUidList.h"

#include <QJsonObject>
#include <QSet>

class ChannelCommandHandler;

// The receiving end of the command channel: takes messages only from the
// lesson's other participants (a plain decimal account equal to a non-zero id
// of the teacher, course consultant, class teacher, pat, technical assistance
// or one of the observer lists, never the student's), reassembles chunk
// commands per sender and hands each command to the handler by its code. Runs
// on the signaling client's thread.
class ChannelCommandReceiver
{
public:
    // The handler must outlive the receiver.
    ChannelCommandReceiver(const KoClassAgoraUidList &participants, ChannelCommandHandler &handler);

    // Whether the account is one of the lesson's other participants; the
    // leave-lesson handshake takes requests by the same rule.
    bool isOtherParticipant(const QString &account) const;

    // One channel message.
    void filtReceivedChannelMSG(const QString &msg, const QString &account);
    // One parsed command.
    void handleChannelMSGDic(const QJsonObject &command, const QString &account);

private:
    QSet<quint64> m_senders;
    ChannelCommandHandler &m_handler;
    ChannelChunkReassembler m_reassembler;
};
