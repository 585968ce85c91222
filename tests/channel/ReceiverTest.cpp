/*
 * Tests ChannelCommandReceiver, which takes each channel message together with the sender's
 * account. It drops messages whose account is not an accepted participant, and otherwise passes
 * the parsed command to the ChannelCommandHandler method chosen by its method type.
 * RecordingHandler writes each call as one line, so a case can compare the full list of calls.
 * Pieces made by ChannelChunkPlanner are gathered per sender by ChannelChunkReassembler. The later
 * tests cover interleaved senders, commands between pieces, overflow of the buffer limit, lost or
 * unreadable pieces, and the single warning logged for each dropped command.
 */
#include "classroom/ChannelChunkPlanner.h"
#include "classroom/ChannelCommandHandler.h"
#include "classroom/ChannelCommandReceiver.h"
#include "classroom/ChannelCommands.h"

#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Writes each handler call as one line.
class RecordingHandler : public ChannelCommandHandler
{
public:
    // Calls are kept in arrival order and compared as a whole list, so an extra or missing call
    // fails the test.
    QStringList calls;

    void chatViewReceiveMsg(qint64 role, const QString &msg) override
    {
        // Messages over 40 units are recorded by their length, so the long reassembly lines read
        // as chat 1 7000.
        calls << QStringLiteral("chat %1 %2").arg(role).arg(msg.size() > 40 ? QString::number(msg.size()) : msg);
    }
    void delayTime(const QString &param) override { calls << "delay " + param; }
    void markAnchor(quint64 uid, qint64 role) override { calls << QStringLiteral("anchor %1 %2").arg(uid).arg(role); }
    void resetClassStartDate() override { calls << "clock restart"; }
    void correctTimeWith(qint64 duration) override { calls << QStringLiteral("clock %1").arg(duration); }
    void penGranted(bool granted) override { calls << (granted ? "pen on" : "pen off"); }
    void handleCourseAreaRelatedMessage(const QJsonObject &command) override
    {
        calls << "board " + command.value("methodtype").toString();
    }
};

// The teacher, student, consultant and one observer have accounts; the second observer is left
// default-constructed.
KoClassAgoraUidList participants()
{
    KoClassAgoraUidList list;
    list.teaUser.agoraUid = 100001;
    // This is the receiver's own account: the ownAccount case shows its messages are ignored.
    list.stuUser.agoraUid = 200001;
    list.ccUser.agoraUid = 300001;
    list.crUser.agoraUid = 0; // no class teacher in this lesson
    list.tsUserList = {KoUserAgoraModel{}, KoUserAgoraModel{}};
    list.tsUserList[0].agoraUid = 500001;
    return list;
}

QString command(const QString &code, const QString &param)
{
    return ChannelCommands::envelope(code, param);
}

struct ReceiveCase
{
    const char *name;
    QString account;
    QString text;
    QStringList expected;
};

const QString kTeacher = QStringLiteral("100001");

} // namespace

class ReceiveTable : public testing::TestWithParam<ReceiveCase>
{
};

TEST_P(ReceiveTable, SenderAndTextDecideTheHandler)
{
    const ReceiveCase &c = GetParam();
    RecordingHandler handler;
    ChannelCommandReceiver receiver(participants(), handler);
    // Each case sends one message to a fresh receiver, so no pieces carry over between cases.
    receiver.filtReceivedChannelMSG(c.text, c.account);
    EXPECT_EQ(handler.calls, c.expected);
}

// Accounts must be plain digits naming another participant. The student's account, zero (even
// though the class teacher's uid is zero), unknown numbers, trailing letters and a sign all drop
// the message, and so does an unknown sender's lone final piece. A chat role given as text is read
// as a number, and a missing or empty msg makes no call. A null or missing duration also makes no
// call. One code marks the anchor and restarts the clock, another only marks the anchor, and delay
// gets the raw parameter text. Other codes, non-JSON text and text without methodtype go to the
// course-area handler.
INSTANTIATE_TEST_SUITE_P(
    Messages, ReceiveTable,
    testing::Values(
        ReceiveCase{"ownAccount", "200001", command("15", ""), {}},
        ReceiveCase{"zeroAccount", "0", command("15", ""), {}},
        ReceiveCase{"leadingDigits", "100001abc", command("15", ""), {}},
        ReceiveCase{"signedAccount", "+100001", command("15", ""), {}},
        ReceiveCase{"unknownAccount", "999", command("15", ""), {}},
        ReceiveCase{"unknownChunk", "999", ChannelChunkPlanner::chunkCommand(command("15", ""), 40, 0, true, 0), {}},
        ReceiveCase{"teacher", kTeacher, command("15", ""), {"pen on"}},
        ReceiveCase{"observer", "500001", command("16", ""), {"pen off"}},
        ReceiveCase{"consultant", "300001", command("08", R"({"time":3})"), {"board 08"}},
        ReceiveCase{"chat", kTeacher, command("IM", R"({"msg":"好","role":0,"time":1})"), {"chat 0 好"}},
        ReceiveCase{"chatRoleAsText", kTeacher, command("IM", R"({"msg":"hi","role":"3"})"), {"chat 3 hi"}},
        ReceiveCase{"chatWithoutMsg", kTeacher, command("IM", R"({"role":0})"), {}},
        ReceiveCase{"chatEmptyMsg", kTeacher, command("IM", R"({"msg":"","role":0})"), {}},
        ReceiveCase{"clockNull", kTeacher, command("25", R"({"duration":null})"), {}},
        ReceiveCase{"clockMissing", kTeacher, command("25", R"({})"), {}},
        ReceiveCase{"clockNumber", kTeacher, command("25", R"({"duration":61000})"), {"clock 61000"}},
        ReceiveCase{"clockText", kTeacher, command("25", R"({"duration":"5000"})"), {"clock 5000"}},
        ReceiveCase{"lessonStart", kTeacher, command("23", R"({"role":"0","time":0,"uid":"100001"})"),
                    {"anchor 100001 0", "clock restart"}},
        ReceiveCase{"anchorOnly", kTeacher, command("26", R"({"role":3,"time":9,"uid":300001})"), {"anchor 300001 3"}},
        ReceiveCase{"delay", kTeacher, command("21", R"({"delayTime":5})"), {R"(delay {"delayTime":5})"}},
        ReceiveCase{"otherCode", kTeacher, command("35", R"({"pos":1})"), {"board 35"}},
        ReceiveCase{"notJson", kTeacher, "hello", {"board "}},
        ReceiveCase{"noMethodType", kTeacher, R"({"a":1})", {"board "}}),
    [](const testing::TestParamInfo<ReceiveCase> &info) { return std::string(info.param.name); });

TEST(Reassembly, TwoParticipantsInterleavedBothArriveWholeAndACommandBetweenPiecesRunsAtOnce)
{
    RecordingHandler handler;
    ChannelCommandReceiver receiver(participants(), handler);
    const QString teacherLine = QString(7000, u't');
    const QString consultantLine = QString(9000, u'c');
    // The trailing spaces make each chat longer than three full pieces, so it is cut into four;
    // they are whitespace after the JSON, so the joined text still parses.
    const QStringList teacherPieces = ChannelChunkPlanner::plan(ChannelCommands::chat(teacherLine, 0) + QString(10000, u' '), 1);
    const QStringList consultantPieces =
        ChannelChunkPlanner::plan(ChannelCommands::chat(consultantLine, 0) + QString(10000, u' '), 2);
    ASSERT_EQ(teacherPieces.size(), 4);
    ASSERT_EQ(consultantPieces.size(), 4);
    // The two senders' pieces alternate, and a whole teacher command arrives between pieces 1 and
    // 2; it runs at once and leaves the teacher's unfinished command intact.
    for (int i = 0; i < 4; ++i) {
        receiver.filtReceivedChannelMSG(teacherPieces[i], kTeacher);
        if (i == 1)
            receiver.filtReceivedChannelMSG(command("15", ""), kTeacher);
        receiver.filtReceivedChannelMSG(consultantPieces[i], "300001");
    }
    // Both lines have role 1 as the chat builder writes it.
    EXPECT_EQ(handler.calls, (QStringList{"pen on", "chat 1 7000", "chat 1 9000"}));
}

TEST(Reassembly, AFinalPieceAloneIsParsedAndBrokenPiecesAreSkipped)
{
    RecordingHandler handler;
    ChannelCommandReceiver receiver(participants(), handler);
    // A piece whose parameter is not JSON, and one with no data, are both skipped without a call.
    receiver.filtReceivedChannelMSG(command("28", "not json"), kTeacher);
    receiver.filtReceivedChannelMSG(command("28", R"({"serial":0,"last":false})"), kTeacher);
    // A final piece with serial 0 is a whole command by itself and runs at once.
    receiver.filtReceivedChannelMSG(ChannelChunkPlanner::chunkCommand(command("16", ""), 40, 0, true, 0), kTeacher);
    // A final piece whose joined text does not parse empties the buffer.
    receiver.filtReceivedChannelMSG(ChannelChunkPlanner::chunkCommand("{\"meth", 40, 0, false, 0), kTeacher);
    receiver.filtReceivedChannelMSG(ChannelChunkPlanner::chunkCommand("odtype", 40, 1, true, 0), kTeacher);
    // After the failed join the buffer is empty, so this next single-piece command runs.
    receiver.filtReceivedChannelMSG(ChannelChunkPlanner::chunkCommand(command("15", ""), 40, 0, true, 0), kTeacher);
    EXPECT_EQ(handler.calls, (QStringList{"pen off", "pen on"}));
}

TEST(Reassembly, OverflowDropsThatSendersCommandOnly)
{
    ChannelChunkReassembler reassembler;
    const QString piece = QString(ChannelChunkPlanner::kPieceUnits, u'x');
    const auto param = [](const QString &data, int serial, bool last) {
        return ChannelCommands::parseObject(ChannelChunkPlanner::chunkCommand(data, 0, serial, last, 0))
            ->value("methodparam")
            .toString();
    };
    // The consultant's command stays open in its own buffer while the teacher's overflows.
    EXPECT_FALSE(reassembler.mergeCmdMSG(param("begin", 0, false), "300001"));
    // The limit is in bytes and each UTF-16 unit is two bytes, so halving it gives the units the
    // buffer can hold.
    const qsizetype limitUnits = ChannelChunkReassembler::kMaxBufferBytes / 2;
    qsizetype held = 0;
    int serial = 0;
    // This fills the teacher's buffer with whole pieces while the total stays within the limit;
    // none is final, so each merge returns nothing.
    while (held + piece.size() <= limitUnits) {
        EXPECT_FALSE(reassembler.mergeCmdMSG(param(piece, serial++, false), kTeacher));
        held += piece.size();
    }
    EXPECT_EQ(reassembler.bufferedUnits(kTeacher), held);
    EXPECT_FALSE(reassembler.mergeCmdMSG(param(piece, serial++, false), kTeacher)); // past the limit: emptied
    EXPECT_EQ(reassembler.bufferedUnits(kTeacher), 0);
    // The rest of the dropped command, its final piece included, is skipped.
    EXPECT_FALSE(reassembler.mergeCmdMSG(param(piece, serial++, false), kTeacher));
    EXPECT_FALSE(reassembler.mergeCmdMSG(param("end", serial++, true), kTeacher));
    EXPECT_EQ(reassembler.bufferedUnits(kTeacher), 0);
    // The consultant's buffer was untouched by the teacher's overflow, so its second piece
    // completes begin-end.
    EXPECT_EQ(reassembler.mergeCmdMSG(param("-end", 1, true), "300001"), QString("begin-end"));
    // A new serial-0 piece ends the skipping and, being final, returns at once.
    EXPECT_EQ(reassembler.mergeCmdMSG(param("next", 0, true), kTeacher), QString("next"));
}

namespace {

// Counts the warnings of the channel's reassembly.
class ChunkWarnings
{
public:
    // The count is reset after installing and the destructor restores the previous handler, so
    // counts cover one scope. The state is static because Qt takes a plain function pointer.
    ChunkWarnings() { s_previous = qInstallMessageHandler(&ChunkWarnings::handle); s_count = 0; }
    ~ChunkWarnings() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Only warnings in the chunk category are counted and swallowed; every other message goes
        // on to the previous handler.
        if (type == QtWarningMsg && QByteArray(context.category) == "vantiko.channel.chunks")
            ++s_count;
        else
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline int s_count = 0;
};

struct LostPieceCase
{
    const char *name;
    // Which pieces of the first command arrive, by number; -1 a piece that
    // does not parse in place of the next one.
    QList<int> arriving;
    bool overlong = false;
};

} // namespace

// Whatever part of a command in pieces is lost, that command alone is
// dropped, with one log line, and the sender's next command in pieces runs.
TEST(Reassembly, ACommandMissingPiecesIsDroppedAloneAndLogged)
{
    // Each case loses a different part of the first command, and every case expects one warning
    // with only the later chat running.
    const QList<LostPieceCase> cases{
        {"lost tail", {0, 1}},
        {"lost head", {2, 3}},
        {"lost piece between", {0, 2, 3}},
        {"unreadable piece between", {0, -1, 2, 3}},
        {"overlong, lost tail", {}, true},
    };
    // The padding makes the following command arrive in pieces too, so each case checks that a new
    // command in pieces is still gathered after the loss.
    const QString after = ChannelCommands::chat(QStringLiteral("after"), 0) + QString(20000, u' ');
    for (const LostPieceCase &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandler handler;
        ChannelCommandReceiver receiver(participants(), handler);
        ChunkWarnings warnings;
        if (c.overlong) {
            // Pieces up to one past the bound: the command is being skipped.
            const QString piece(ChannelChunkPlanner::kPieceUnits, u' ');
            // If N full pieces fit under the limit, N+2 non-final pieces are sent: N fit, the next
            // overflows and the last is skipped. The whole run must log a single warning.
            const int pieces = int(ChannelChunkReassembler::kMaxBufferBytes / 2 / piece.size()) + 2;
            for (int serial = 0; serial < pieces; ++serial)
                receiver.filtReceivedChannelMSG(ChannelChunkPlanner::chunkCommand(piece, 0, serial, false, 0), kTeacher);
        } else {
            const QStringList lost =
                ChannelChunkPlanner::plan(ChannelCommands::chat(QStringLiteral("lost"), 0) + QString(20000, u' '), 0);
            ASSERT_EQ(lost.size(), 4);
            // Index -1 sends a piece envelope whose parameter is not JSON.
            for (int index : c.arriving)
                receiver.filtReceivedChannelMSG(index < 0 ? command("28", "{not json") : lost[index], kTeacher);
        }
        for (const QString &piece : ChannelChunkPlanner::plan(after, 0))
            receiver.filtReceivedChannelMSG(piece, kTeacher);
        EXPECT_EQ(handler.calls, QStringList{"chat 1 after"});
        EXPECT_EQ(warnings.count(), 1);
    }
}

TEST(Reassembly, TheTailOfAnOverlongCommandNeverRunsAndTheNextCommandDoes)
{
    RecordingHandler handler;
    ChannelCommandReceiver receiver(participants(), handler);
    // The tail of the long body is a whole chat command by itself.
    const QString tail = ChannelCommands::chat(QStringLiteral("tail"), 0);
    // The test relies on this body passing the buffer limit. After the overflow, the remaining
    // pieces are skipped up to and including the final one, so the chat at the end of the body
    // must never reach the handler.
    const QString overlong = QString(4200000, u' ') + tail;
    for (const QString &piece : ChannelChunkPlanner::plan(overlong, 0))
        receiver.filtReceivedChannelMSG(piece, kTeacher);
    for (const QString &piece : ChannelChunkPlanner::plan(ChannelCommands::chat(QStringLiteral("after"), 0) + QString(20000, u' '), 0))
        receiver.filtReceivedChannelMSG(piece, kTeacher);
    EXPECT_EQ(handler.calls, QStringList{"chat 1 after"});
}
