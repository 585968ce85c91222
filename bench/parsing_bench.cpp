// Throughput of the parsing that runs on every message from the service and
// from peers: the push stream splitter and the model mapper.
#include "courses/KoClassAgoraUidList.h"
#include "foundation/JsonValue.h"
#include "foundation/ModelMapper.h"
#include "push/JsonObjectStream.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PushStreamSplitsJoinedObjects(benchmark::State &state)
{
    // Built from 64 copies of one object whose string value holds an escaped quote and braces,
    // beside a nested array and object, so the splitter meets all three in every chunk.
    QByteArray chunk;
    for (int i = 0; i < 64; ++i)
        chunk += R"({"reply":3,"text":"签到 \"ok\" {}","list":[1,2,{"a":"b"}]})";
    // A single stream serves every iteration, and each appended chunk is whole objects placed back
    // to back.
    JsonObjectStream stream;
    for (auto _ : state) {
        const auto objects = stream.append(chunk);
        benchmark::DoNotOptimize(objects.size());
    }
    // Each iteration feeds the whole chunk once, so bytes per second is iterations times the
    // chunk's size.
    state.SetBytesProcessed(state.iterations() * chunk.size());
}
BENCHMARK(BM_PushStreamSplitsJoinedObjects);

void BM_ParticipantListMapping(benchmark::State &state)
{
    // Uids above 2147483647 are given both as numbers and as one string, with one list that has an
    // entry and one that is empty.
    const QByteArray text = R"({"teaUser":{"agoraUid":3000000001,"name":"王老师"},
        "stuUser":{"agoraUid":"3000000002","name":"张小明"},
        "ccUser":{"agoraUid":3000000003,"name":"顾问"},"crUser":{"agoraUid":3000000004,"name":"班主任"},
        "tsUserList":[{"agoraUid":3000000005,"name":"督导"}],"qcUserList":[]})";
    for (auto _ : state) {
        // Both the parse and the mapping sit inside the timed loop.
        const auto value = JsonValue::parse(text);
        const auto list = ModelMapper::fromJson<KoClassAgoraUidList>(value->toObject());
        benchmark::DoNotOptimize(&list);
    }
}
BENCHMARK(BM_ParticipantListMapping);

} // namespace

BENCHMARK_MAIN();
