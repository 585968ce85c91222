#pragma once

#include <QString>
#include <QStringList>

// Cuts a command for the signaling client, which refuses any message of more
// than kMaxMessageBytes of UTF-8. A command that fits goes whole; a longer one
// goes as chunk commands ("28") of kPieceUnits UTF-16 units, front to back,
// the last one holding the rest (never empty). A piece is made shorter only
// where its chunk command would not fit (texts rich in quotes, backslashes or
// non-ASCII characters), and a cut never falls between the two halves of a
// surrogate pair. Sizes ("tSize", "dSize") count UTF-16 units.
class ChannelChunkPlanner
{
public:
    static constexpr int kMaxMessageBytes = 16384;
    static constexpr int kPieceUnits = 5120;

    // The texts to send, in order: the command itself, or its chunk commands,
    // each stamped with the clock.
    static QStringList plan(const QString &command, qint64 clock);

    // One chunk command.
    static QString chunkCommand(const QString &piece, qint64 totalLength, int serial, bool last,
                                qint64 clock);

private:
    static int fittingLength(const QString &command, qsizetype from, int longest, int serial,
                             qint64 clock);
    static int unsplitLength(const QString &command, qsizetype from, int length);
    static bool fits(const QString &command, qsizetype from, int length, int serial, qint64 clock);
};
