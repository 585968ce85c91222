#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// Joins the chunk commands ("28") of long commands, one buffer per sender, so
// two participants sending at once never mix. Pieces are joined in arrival
// order as UTF-16. A buffer that would pass kMaxBufferBytes is emptied and its
// command dropped whole: the sender's pieces up to and including that
// command's final piece are skipped, so its tail never runs as a command of
// its own, and a sender that never ends a command cannot exhaust memory. Used
// on one thread.
class ChannelChunkReassembler
{
public:
    static constexpr qsizetype kMaxBufferBytes = 8 * 1024 * 1024; // of UTF-16

    // Takes one piece (the chunk command's "methodparam" text) of the sender;
    // answers the whole command text once the final piece has come. A piece
    // that does not parse, or has no "data" text, is skipped.
    std::optional<QString> mergeCmdMSG(const QString &methodParam, const QString &account);

    // Units held for the sender.
    qsizetype bufferedUnits(const QString &account) const { return m_buffers.value(account).size(); }

private:
    QHash<QString, QString> m_buffers;
    QSet<QString> m_dropping; // senders whose current command passed the bound
};
