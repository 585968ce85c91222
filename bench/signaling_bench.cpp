// A lesson's long commands through the signaling client and the local service
// to the scripted teacher: 80 messages of 5120 UTF-16 units (the size of a
// chunk piece), timed until the service has delivered the last one. The
// service delivers to the teacher before it confirms to the sender, so the
// last confirmation marks the last delivery.
#include "DevServiceProcess.h"
#include "TestSupport.h"
#include "kits/signaling/AgoraAPI.h"
#include "kits/signaling/WebSocketSignalingTransport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>

namespace {

// The bytes counter below counts these UTF-16 units, 409600 per iteration, not encoded bytes.
constexpr int kMessages = 80;
constexpr int kUnits = 5120;

void BM_SignalingMessagesToTheScriptedTeacher(benchmark::State &state)
{
    DevServiceProcess service;
    QString errorText;
    // If the local service does not start, the benchmark is skipped with its error text.
    if (!service.start(&errorText)) {
        state.SkipWithError(qPrintable(errorText));
        return;
    }
    // The signaling channel and key come from the "data" of the room reply, fetched with the
    // login's credentials.
    const QJsonObject room = service.postJson(QStringLiteral("client/course/iosGetCourseRoom"),
                                              {{"courseUuid", "course-1001"}}, service.login())
                                 .json()
                                 .value("data")
                                 .toObject();
    // The scripted teacher joins the course before the student logs in.
    service.get(QStringLiteral("__control/teacher/join?course=course-1001"));
    const QString appId = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString channel = room.value("signallingChannelId").toString();

    AgoraAPI api(appId, WebSocketSignalingTransport::factory(service.signalingUrl(), {3000, 10000}));
    std::atomic_int joined = 0;
    std::atomic_int confirmed = 0;
    api.setOnChannelJoined([&](const QString &) { ++joined; });
    // A successful login starts the channel join, and the join callback raises the counter that
    // the wait below checks.
    api.setOnLoginSuccess([&] { api.channelJoin(channel); });
    api.setOnMessageSendSuccess([&](const SignalingMessageId &) { ++confirmed; });
    api.login2(appId, QStringLiteral("200001"), room.value("signalingKey").toString(), 200001, QString(), 30, 3);
    if (!waitUntil([&] { return joined == 1; })) {
        state.SkipWithError("the student did not join the lesson's channel");
        return;
    }

    const QString message(kUnits, u'x');
    for (auto _ : state) {
        // Reset each iteration, so the wait counts only this batch's confirmations.
        confirmed = 0;
        for (int i = 0; i < kMessages; ++i)
            api.messageChannelSend(channel, message, QStringLiteral("self_channel_message"));
        // This wait is given 30000 as its limit.
        if (!waitUntil([&] { return confirmed == kMessages; }, 30000)) {
            state.SkipWithError("not every message was confirmed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * kMessages * kUnits);

    // Counted once after the timed loop, so the total covers the teacher's "chan" frames from
    // every iteration.
    int delivered = 0;
    for (const QJsonValue &frame :
         service.get(QStringLiteral("__control/teacher/received")).json().value("received").toArray())
        delivered += frame.toObject().value("op") == QLatin1String("chan");
    state.counters["delivered_to_teacher"] = delivered;
}
BENCHMARK(BM_SignalingMessagesToTheScriptedTeacher)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The application object is created before any benchmark runs, which is why this file has its
    // own main.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
