#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Joins the chunk commands ("28") of long commands, one command under way per
// sender, so two participants sending at once never mix. A sender numbers the
// pieces of each command from 0 ("serial"), so a piece tells where it belongs:
// a piece 0 starts a new command, and any other piece must be the next one of
// the command under way. A command whose pieces cannot all arrive (its tail
// lost, its head lost, a piece missing or unreadable between) is dropped
// alone, with a log line, and never holds back the sender's next command. A
// piece without a serial is joined in arrival order. A command cut by a lost
// session needs no reset from outside: the sender's next command starts with
// its piece 0, and a resumed session may still bring the rest.
//
// A command that would pass kMaxBufferBytes is dropped whole, its remaining
// pieces skipped up to its final one, so its tail never runs as a command of
// its own and a sender that never ends a command cannot exhaust memory.
// Used on one thread.
class ChannelChunkReassembler
{
public:
    static constexpr qsizetype kMaxBufferBytes = 8 * 1024 * 1024; // of UTF-16

    // Takes one piece (the chunk command's "methodparam" text) of the sender;
    // answers the whole command text once the final piece has come. A piece
    // that does not parse, or has no "data" text, is skipped.
    std::optional<QString> mergeCmdMSG(const QString &methodParam, const QString &account);

    // Units held for the sender.
    qsizetype bufferedUnits(const QString &account) const { return m_commands.value(account).text.size(); }

private:
    struct Command
    {
        QString text;
        qint64 nextSerial = 0;
        bool dropping = false; // the rest of the command is skipped
    };

    static void logDropped(const QString &account, const Command &command, const char *why);

    QHash<QString, Command> m_commands; // the command under way of each sender
};
