/*
 * plan walks the command front to back. fittingLength picks each piece's length: it keeps
 * kPieceUnits when that chunk command fits and otherwise binary-searches for the longest that
 * does. chunkCommand then wraps the piece. fits measures the very text that chunkCommand makes, so
 * a change to its fields changes where cuts fall.
 */
#include "classroom/ChannelChunkPlanner.h"

#include "classroom/ChannelCommands.h"
#include "foundation/TextCut.h"

#include <QJsonObject>

QStringList ChannelChunkPlanner::plan(const QString &command, qint64 clock)
{
    // Bytes of UTF-8 decide, but pieces are cut in UTF-16 units. A 20000-unit ASCII command whose
    // pieces fit goes as 5120, 5120, 5120 and 4640 units, serials 0 to 3, with only the fourth
    // marked last.
    if (command.toUtf8().size() <= kMaxMessageBytes)
        return {command};
    QStringList pieces;
    const qsizetype total = command.size();
    qsizetype from = 0;
    int serial = 0;
    while (from < total) {
        const int longest = int(std::min<qsizetype>(kPieceUnits, total - from));
        const int length = fittingLength(command, from, longest, serial, clock);
        // Taken from the length chosen, so a shortened piece is not marked last and the loop goes
        // on.
        const bool last = from + length == total;
        pieces.append(chunkCommand(command.mid(from, length), total, serial, last, clock));
        from += length;
        ++serial;
    }
    return pieces;
}

QString ChannelChunkPlanner::chunkCommand(const QString &piece, qint64 totalLength, int serial,
                                          bool last, qint64 clock)
{
    return ChannelCommands::envelope(ChannelCommands::kChunk,
                                     QJsonObject{
                                         {QStringLiteral("id"), clock},
                                         {QStringLiteral("tSize"), totalLength},
                                         {QStringLiteral("dSize"), piece.size()},
                                         {QStringLiteral("serial"), serial},
                                         {QStringLiteral("last"), last},
                                         {QStringLiteral("data"), piece},
                                     });
}

// The longest piece from `from`, at most `longest` units, whose chunk command
// fits. Every unit grows the command by at least one byte, so a binary search
// finds it.
int ChannelChunkPlanner::fittingLength(const QString &command, qsizetype from, int longest, int serial,
                                       qint64 clock)
{
    int length = unsplitLength(command, from, longest);
    if (fits(command, from, length, serial, clock))
        return length;
    int low = 1; // one unit (or one pair) always fits
    int high = length - 1;
    while (low < high) {
        // Rounding up makes low move when middle fits: with low 1 and high 2, middle is 2.
        const int middle = low + (high - low + 1) / 2;
        if (fits(command, from, unsplitLength(command, from, middle), serial, clock))
            low = middle;
        else
            high = middle - 1;
    }
    // At least one unit, so plan always advances.
    return std::max(1, unsplitLength(command, from, low));
}

// The length, one less when the piece would end between the halves of a pair.
int ChannelChunkPlanner::unsplitLength(const QString &command, qsizetype from, int length)
{
    return length > 1 ? int(TextCut::pairSafeEnd(command, from + length) - from) : length;
}

bool ChannelChunkPlanner::fits(const QString &command, qsizetype from, int length, int serial, qint64 clock)
{
    // Must match how plan sets last, as "true" and "false" differ in length.
    const bool last = from + length == command.size();
    return chunkCommand(command.mid(from, length), command.size(), serial, last, clock).toUtf8().size()
           <= kMaxMessageBytes;
}
