/*
 * Checks that ChannelChunkPlanner::plan sends a command whole when it fits, and otherwise cuts it
 * into numbered pieces. Each piece must fit the client's byte limit, none may split a surrogate
 * pair, and the pieces must join back to the command through ChannelChunkReassembler. Each piece
 * is parsed twice: first its envelope, then the JSON text held in its methodparam field. Separate
 * tests cover the scroll position arithmetic in ChannelCommands and the envelopes of its clear,
 * broadcast and chat commands.
 */
#include "classroom/ChannelChunkPlanner.h"
#include "classroom/ChannelChunkReassembler.h"
#include "classroom/ChannelCommands.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

struct Piece
{
    QJsonObject param;
    QString data;
};

// Invalid JSON or a non-object document gives an empty object, so later field checks fail instead
// of crashing.
QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The envelope checks are EXPECTs, so a bad envelope is reported but unpacking still goes on to
// the nested methodparam text.
QList<Piece> piecesOf(const QStringList &sent)
{
    QList<Piece> pieces;
    for (const QString &text : sent) {
        const QJsonObject envelope = parse(text);
        EXPECT_EQ(envelope.value("methodtype").toString(), "28");
        EXPECT_EQ(envelope.value("scaling").toString(), "");
        const QJsonObject param = parse(envelope.value("methodparam").toString());
        pieces.append({param, param.value("data").toString()});
    }
    return pieces;
}

struct PlanCase
{
    const char *name;
    QString command;
    QList<int> expectedSizes; // empty: sizes only checked against the data
};

QString repeated(const QString &unit, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

QString emojiAcrossCut()
{
    // A pair whose halves are units 5119 and 5120.
    return QString(5119, u'a') + QString::fromUtf8("😀") + QString(12000, u'b');
}

} // namespace

class ChunkPlanTable : public testing::TestWithParam<PlanCase>
{
};

TEST_P(ChunkPlanTable, EveryPieceFitsTheClientAndThePiecesJoinToTheCommand)
{
    const PlanCase &c = GetParam();
    const QStringList sent = ChannelChunkPlanner::plan(c.command, 4321);
    // Every table case must really be cut; a command sent whole would let the per-piece checks
    // pass trivially.
    ASSERT_GT(sent.size(), 1);
    const QList<Piece> pieces = piecesOf(sent);
    QString joined;
    for (int i = 0; i < pieces.size(); ++i) {
        const Piece &piece = pieces[i];
        // The limit counts the whole sent text in UTF-8, envelope and escaping included, which is
        // why the quotes-and-backslashes case matters.
        EXPECT_LE(sent[i].toUtf8().size(), ChannelChunkPlanner::kMaxMessageBytes) << "piece " << i;
        EXPECT_EQ(piece.param.value("serial").toInt(), i);
        EXPECT_EQ(piece.param.value("tSize").toInteger(), c.command.size());
        EXPECT_EQ(piece.param.value("dSize").toInteger(), piece.data.size());
        EXPECT_EQ(piece.param.value("id").toInteger(), 4321);
        EXPECT_EQ(piece.param.value("last").toBool(), i == pieces.size() - 1);
        EXPECT_FALSE(piece.data.isEmpty());
        // A piece ending on a high surrogate would leave half a pair for the next piece; the emoji
        // case is built to catch this.
        EXPECT_FALSE(piece.data.back().isHighSurrogate()) << "piece " << i << " ends inside a pair";
        joined += piece.data;
    }
    EXPECT_EQ(joined, c.command);
    if (!c.expectedSizes.isEmpty()) {
        QList<int> sizes;
        for (const Piece &piece : pieces)
            sizes.append(int(piece.data.size()));
        EXPECT_EQ(sizes, c.expectedSizes);
    }

    // The reassembler gives the command back from the same pieces.
    ChannelChunkReassembler reassembler;
    // Only the result after the last piece is kept, so this checks that feeding every piece in
    // order ends with the whole command.
    std::optional<QString> whole;
    for (const QString &text : sent)
        whole = reassembler.mergeCmdMSG(parse(text).value("methodparam").toString(), "100");
    EXPECT_EQ(whole, c.command);
}

// Pieces hold 5120 units: 16385 gives three full pieces and 1025 left over, and 20480 divides into
// exactly four.
INSTANTIATE_TEST_SUITE_P(
    Commands, ChunkPlanTable,
    testing::Values(PlanCase{"ascii16385", QString(16385, u'x'), {5120, 5120, 5120, 1025}},
                    PlanCase{"ascii20480", QString(20480, u'x'), {5120, 5120, 5120, 5120}},
                    PlanCase{"emojiAcrossTheCut", emojiAcrossCut(), {}},
                    PlanCase{"cjk6000", repeated(QString::fromUtf8("课"), 6000), {}},
                    PlanCase{"quotesAndBackslashes", repeated(QStringLiteral("\"\\"), 9000), {}}),
    [](const testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });

TEST(ChunkPlanner, ACommandThatFitsGoesWholeAndTheCutFallsBeforeAPair)
{
    const QString ascii(16384, u'x');
    EXPECT_EQ(ChannelChunkPlanner::plan(ascii, 0), QStringList{ascii});
    // 16384 units but 49152 bytes: the client would refuse it whole.
    const QString cjk = repeated(QString::fromUtf8("课"), 16384);
    EXPECT_GT(ChannelChunkPlanner::plan(cjk, 0).size(), 1);

    const QList<Piece> pieces = piecesOf(ChannelChunkPlanner::plan(emojiAcrossCut(), 0));
    // The cut that would fall at 5120 moves back one unit, so the pair at 5119 and 5120 starts the
    // second piece.
    EXPECT_EQ(pieces.first().data.size(), 5119);
    EXPECT_TRUE(pieces.at(1).data.front().isHighSurrogate());
}

TEST(ChunkPlanner, TheClientsLimitCountsBytesOfUtf8)
{
    // 5461 CJK characters are 16383 bytes: whole. One more is 16386: cut.
    EXPECT_EQ(ChannelChunkPlanner::plan(repeated(QString::fromUtf8("课"), 5461), 0).size(), 1);
    EXPECT_EQ(ChannelChunkPlanner::plan(repeated(QString::fromUtf8("课"), 5462), 0).size(), 2);
}

TEST(ScrollPosition, BottomReportsMaxAndAboveTheTopReportsZero)
{
    using ChannelCommands::scrollPosition;
    // The cases show max is document minus visible height and pos is y clamped between zero and
    // max, both truncated toward zero. So 700.9 gives 700 and 2000.5 minus 600 gives 1400, while a
    // document shorter than the view gives a max of -200 with pos equal to it.
    struct Case
    {
        double y, visible, document;
        qint64 pos, max;
    } cases[] = {
        {0, 600, 2000, 0, 1400},
        {700.9, 600, 2000, 700, 1400},
        {1400, 600, 2000.5, 1400, 1400},   // at the bottom
        {1500, 600, 2000, 1400, 1400},     // elastic overscroll past the bottom
        {-40, 600, 2000, 0, 1400},         // elastic overscroll above the top
        {0, 800.5, 600, -200, -200},       // the whole document shows: at its bottom
    };
    for (const Case &c : cases) {
        const ChannelCommands::ScrollPosition position = scrollPosition({c.y, c.visible, c.document});
        EXPECT_EQ(position.pos, c.pos) << c.y;
        EXPECT_EQ(position.max, c.max) << c.y;
    }
    // Only pos and max come from the argument; the other parameter fields are written as zero or
    // empty.
    const QJsonObject command = parse(ChannelCommands::scrollPositionCommand({700, 1400}));
    EXPECT_EQ(command.value("methodtype").toString(), "35");
    EXPECT_EQ(parse(command.value("methodparam").toString()),
              (QJsonObject{{"courseId", ""}, {"imgH", 0}, {"imgW", 0}, {"max", 1400}, {"page", 0}, {"pos", 700}}));
}

TEST(ChannelCommands, TheClassroomsOwnCommands)
{
    const QJsonObject clear = parse(ChannelCommands::clearBoard(77));
    EXPECT_EQ(clear.value("methodtype").toString(), "08");
    EXPECT_EQ(parse(clear.value("methodparam").toString()), (QJsonObject{{"time", 77}}));
    // Unlike the other commands, this methodparam is a bare integer, not JSON text.
    const QJsonObject apply = parse(ChannelCommands::applyBroadcast(1234));
    EXPECT_EQ(apply.value("methodtype").toString(), "18");
    EXPECT_EQ(apply.value("methodparam").toInteger(), 1234);
    // The quote and backslash check that escaping into the nested JSON survives; chat takes only
    // text and time, and writes role 1.
    const QJsonObject chat = parse(ChannelCommands::chat(QString::fromUtf8("你好\"\\"), 5));
    EXPECT_EQ(chat.value("methodtype").toString(), "IM");
    EXPECT_EQ(parse(chat.value("methodparam").toString()),
              (QJsonObject{{"msg", QString::fromUtf8("你好\"\\")}, {"role", 1}, {"time", 5}}));
}
