#include "classroom/ChannelChunkReassembler.h"

#include "classroom/ChannelCommands.h"
#include "foundation/JsonValue.h"

std::optional<QString> ChannelChunkReassembler::mergeCmdMSG(const QString &methodParam, const QString &account)
{
    const std::optional<QJsonObject> piece = ChannelCommands::parseObject(methodParam);
    if (!piece)
        return std::nullopt;
    const QJsonValue data = piece->value(QStringLiteral("data"));
    if (!data.isString())
        return std::nullopt;
    QString &buffer = m_buffers[account];
    const QString text = data.toString();
    if ((buffer.size() + text.size()) * qsizetype(sizeof(QChar)) > kMaxBufferBytes) {
        m_buffers.remove(account);
        return std::nullopt;
    }
    buffer.append(text);
    if (JsonValue::toInt(piece->value(QStringLiteral("last"))) == 0)
        return std::nullopt;
    return m_buffers.take(account);
}
