/*
 * filtReceivedChannelMSG takes each channel message and ignores accounts outside m_senders, the id
 * set fixed at construction. It hands a plain command straight to handleChannelMSGDic. Chunk
 * commands go to the reassembler per sender, and the joined command is dispatched once its final
 * piece is in. handleChannelMSGDic then picks the handler call by "methodtype".
 */
#include "classroom/ChannelCommandReceiver.h"

#include "classroom/ChannelCommandHandler.h"
#include "classroom/ChannelCommands.h"

namespace {

QSet<quint64> otherParticipantIds(const KoClassAgoraUidList &participants)
{
    QSet<quint64> ids{participants.teaUser.agoraUid, participants.ccUser.agoraUid,
                      participants.crUser.agoraUid, participants.patUser.agoraUid,
                      participants.technicalAssistance.agoraUid};
    for (quint64 id : participants.tsAgoraUidList())
        ids.insert(id);
    for (quint64 id : participants.qcAgoraUidList())
        ids.insert(id);
    // Removing 0 keeps unset roles from admitting anyone; removing the student's id last keeps it
    // out even if a listed role shares it.
    ids.remove(0);
    ids.remove(participants.stuUser.agoraUid);
    return ids;
}

// A plain decimal account: digits only, no sign, blank or leading text.
std::optional<quint64> accountId(const QString &account)
{
    // Twenty digits is the most a quint64 can have; longer texts are refused without converting.
    if (account.isEmpty() || account.size() > 20)
        return std::nullopt;
    for (QChar c : account) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const quint64 id = account.toULongLong(&ok);
    // Leading zeros pass ("007" is 7); twenty-digit values above the quint64 maximum fail the
    // conversion.
    return ok ? std::optional(id) : std::nullopt;
}

} // namespace

ChannelCommandReceiver::ChannelCommandReceiver(const KoClassAgoraUidList &participants,
                                               ChannelCommandHandler &handler)
    : m_senders(otherParticipantIds(participants))
    , m_handler(handler)
{
}

bool ChannelCommandReceiver::isOtherParticipant(const QString &account) const
{
    const std::optional<quint64> id = accountId(account);
    return id && m_senders.contains(*id);
}

void ChannelCommandReceiver::filtReceivedChannelMSG(const QString &msg, const QString &account)
{
    if (!isOtherParticipant(account))
        return;
    // Text that does not parse becomes an empty object, whose empty "methodtype" sends it on to
    // handleCourseAreaRelatedMessage.
    const QJsonObject command = ChannelCommands::parseObject(msg).value_or(QJsonObject());
    if (command.value(QStringLiteral("methodtype")).toString() != ChannelCommands::kChunk) {
        handleChannelMSGDic(command, account);
        return;
    }
    const std::optional<QString> whole =
        m_reassembler.mergeCmdMSG(command.value(QStringLiteral("methodparam")).toString(), account);
    if (!whole)
        return;
    // Unlike a whole message, a joined text that is not a JSON object is not handed on.
    if (const std::optional<QJsonObject> joined = ChannelCommands::parseObject(*whole))
        handleChannelMSGDic(*joined, account);
}

void ChannelCommandReceiver::handleChannelMSGDic(const QJsonObject &command, const QString &)
{
    using namespace ChannelCommands;
    const QString code = command.value(QStringLiteral("methodtype")).toString();
    // A "methodparam" that is not text reads as empty, so the parsers below see an empty object.
    const QString param = command.value(QStringLiteral("methodparam")).toString();
    if (code == kChat) {
        if (const std::optional<ChatLine> line = chatLine(param))
            m_handler.chatViewReceiveMsg(line->role, line->msg);
    } else if (code == kDelay) {
        m_handler.delayTime(param);
    } else if (code == kLessonStart) {
        const Anchor who = anchor(param);
        m_handler.markAnchor(who.uid, who.role);
        m_handler.resetClassStartDate();
    } else if (code == kAnchor) {
        const Anchor who = anchor(param);
        m_handler.markAnchor(who.uid, who.role);
    } else if (code == kClock) {
        if (const std::optional<qint64> duration = clockDuration(param))
            m_handler.correctTimeWith(*duration);
    } else if (code == kGrantPen || code == kWithdrawPen) {
        m_handler.penGranted(code == kGrantPen);
    } else {
        m_handler.handleCourseAreaRelatedMessage(command);
    }
}
