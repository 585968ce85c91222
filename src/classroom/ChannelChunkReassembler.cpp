#include "classroom/ChannelChunkReassembler.h"

#include "classroom/ChannelCommands.h"
#include "foundation/JsonValue.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcChunks, "vantiko.channel.chunks")
}

std::optional<QString> ChannelChunkReassembler::mergeCmdMSG(const QString &methodParam, const QString &account)
{
    const std::optional<QJsonObject> piece = ChannelCommands::parseObject(methodParam);
    if (!piece)
        return std::nullopt;
    const QJsonValue data = piece->value(QStringLiteral("data"));
    if (!data.isString())
        return std::nullopt;
    const bool last = JsonValue::toInt(piece->value(QStringLiteral("last"))) != 0;
    if (m_dropping.contains(account)) {
        if (last)
            m_dropping.remove(account);
        return std::nullopt;
    }
    QString &buffer = m_buffers[account];
    const QString text = data.toString();
    if ((buffer.size() + text.size()) * qsizetype(sizeof(QChar)) > kMaxBufferBytes) {
        qCWarning(lcChunks) << "a command of" << account << "passed" << kMaxBufferBytes
                            << "bytes in pieces and is dropped whole";
        m_buffers.remove(account);
        if (!last)
            m_dropping.insert(account);
        return std::nullopt;
    }
    buffer.append(text);
    if (!last)
        return std::nullopt;
    return m_buffers.take(account);
}
