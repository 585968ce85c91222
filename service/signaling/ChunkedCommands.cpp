/*
 * Splits a channel command into "28" chunk envelopes and joins them again per sender. cut walks
 * the text in pieces and wraps each with its serial, the whole size, the piece size and a last
 * flag. Joiner::take adds each piece's data to that sender's buffer and hands back the buffer once
 * a piece is marked last.
 */
#include "signaling/ChunkedCommands.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ChunkedCommands {

namespace {

const QString kChunkCode = QStringLiteral("28");

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

QStringList cut(const QString &command, int units)
{
    QStringList pieces;
    // At least 2 units, so stepping back before a high surrogate still leaves a piece of one unit
    // and the loop always advances.
    units = std::max(2, units);
    qsizetype from = 0;
    for (int serial = 0; from < command.size(); ++serial) {
        qsizetype length = std::min<qsizetype>(units, command.size() - from);
        // For example, with units 3 and a surrogate pair at 2–3, the piece shrinks to 2 units and
        // the pair opens the next piece.
        if (from + length < command.size() && command.at(from + length - 1).isHighSurrogate())
            --length;
        const QString data = command.mid(from, length);
        from += length;
        const QJsonObject param{{QStringLiteral("id"), 0},
                                {QStringLiteral("tSize"), command.size()},
                                {QStringLiteral("dSize"), data.size()},
                                {QStringLiteral("serial"), serial},
                                {QStringLiteral("last"), from == command.size()},
                                {QStringLiteral("data"), data}};
        pieces.append(compact({{QStringLiteral("methodtype"), kChunkCode},
                               {QStringLiteral("methodparam"), compact(param)},
                               {QStringLiteral("scaling"), QString()}}));
    }
    return pieces;
}

std::optional<QString> Joiner::take(const QString &sender, const QString &message)
{
    const QJsonObject envelope = parse(message);
    if (envelope.value(QStringLiteral("methodtype")).toString() != kChunkCode)
        return message;
    const QJsonObject piece = parse(envelope.value(QStringLiteral("methodparam")).toString());
    // Pieces are joined in arrival order; the serial is not checked.
    m_buffers[sender] += piece.value(QStringLiteral("data")).toString();
    if (!piece.value(QStringLiteral("last")).toBool())
        return std::nullopt;
    // The buffer is removed as it is returned, so the sender's next command starts from empty.
    return m_buffers.take(sender);
}

} // namespace ChunkedCommands
