/*
 * Keeps one Command per account, holding the text joined so far, the serial expected next and
 * whether the rest is being skipped. Each piece is checked against that serial and against the
 * size cap before it is appended. A final piece removes the entry, whether the command was joined
 * or dropped.
 */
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
    const QJsonValue serialValue = piece->value(QStringLiteral("serial"));
    // A piece without "serial" skips both serial checks below.
    const std::optional<qint64> serial =
        serialValue.isUndefined() ? std::nullopt : std::optional(JsonValue::toInt(serialValue));

    auto found = m_commands.find(account);
    if (serial == 0 && found != m_commands.end()) {
        logDropped(account, *found, "lost its tail");
        m_commands.erase(found);
        found = m_commands.end();
    }
    if (found == m_commands.end())
        found = m_commands.insert(account, Command());
    Command &command = *found;
    // Expecting 2 and getting 3 logs "lost a piece"; expecting 0 and getting 1 logs "lost its
    // head".
    if (serial && *serial != command.nextSerial) {
        logDropped(account, command, command.nextSerial == 0 ? "lost its head" : "lost a piece");
        command = Command{QString(), 0, true};
    }
    const QString text = data.toString();
    // The cap is 4194304 UTF-16 units.
    if (!command.dropping && (command.text.size() + text.size()) * qsizetype(sizeof(QChar)) > kMaxBufferBytes) {
        qCWarning(lcChunks) << "a command of" << account << "passed" << kMaxBufferBytes
                            << "bytes in pieces and is dropped whole";
        command = Command{QString(), 0, true};
    }
    if (command.dropping) {
        if (last)
            m_commands.erase(found);
        return std::nullopt;
    }
    command.text.append(text);
    ++command.nextSerial;
    if (!last)
        return std::nullopt;
    return m_commands.take(account).text;
}

void ChannelChunkReassembler::logDropped(const QString &account, const Command &command, const char *why)
{
    // Only the first drop of a command is logged; later mismatches of a command already being
    // skipped stay silent.
    if (!command.dropping)
        qCWarning(lcChunks) << "a command of" << account << "in pieces" << why << "and is dropped";
}
