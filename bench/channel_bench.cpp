// Cutting long commands into chunk commands and joining them again, for
// commands of 80 and 400 pieces, in ASCII and in CJK text.
#include "classroom/ChannelChunkPlanner.h"
#include "classroom/ChannelChunkReassembler.h"
#include "classroom/ChannelCommands.h"

#include <benchmark/benchmark.h>

namespace {

QString command(int pieces, bool cjk)
{
    const QChar unit = cjk ? QChar(0x8BFE) : QChar(u'x');
    // CJK pieces are shortened to fit the byte limit: size the text so that
    // the plan has the wanted number of pieces.
    const int perPiece = cjk ? (ChannelChunkPlanner::kMaxMessageBytes - 200) / 3 : ChannelChunkPlanner::kPieceUnits;
    return ChannelCommands::chat(QString(qsizetype(pieces) * perPiece - 64, unit), 0);
}

void BM_Plan(benchmark::State &state)
{
    const QString text = command(int(state.range(0)), state.range(1) != 0);
    qsizetype pieces = 0;
    for (auto _ : state) {
        const QStringList planned = ChannelChunkPlanner::plan(text, 123456);
        pieces = planned.size();
        benchmark::DoNotOptimize(planned);
    }
    state.counters["pieces"] = double(pieces);
}

void BM_Reassemble(benchmark::State &state)
{
    const QStringList planned = ChannelChunkPlanner::plan(command(int(state.range(0)), state.range(1) != 0), 1);
    QStringList params;
    for (const QString &text : planned)
        params.append(ChannelCommands::parseObject(text)->value(QStringLiteral("methodparam")).toString());
    for (auto _ : state) {
        ChannelChunkReassembler reassembler;
        std::optional<QString> whole;
        for (const QString &param : params)
            whole = reassembler.mergeCmdMSG(param, QStringLiteral("100001"));
        benchmark::DoNotOptimize(whole);
    }
    state.counters["pieces"] = double(params.size());
}

} // namespace

BENCHMARK(BM_Plan)->ArgsProduct({{80, 400}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reassemble)->ArgsProduct({{80, 400}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
