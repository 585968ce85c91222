#include "kits/rtc/RtcRetiredSinks.h"

#include <QAudioSink>
#include <QMutex>

#include <vector>

namespace {

QMutex g_mutex;

// Never destroyed, so that nothing is freed at exit either.
std::vector<std::unique_ptr<QAudioSink>> &retired()
{
    static auto *sinks = new std::vector<std::unique_ptr<QAudioSink>>;
    return *sinks;
}

} // namespace

void RtcRetiredSinks::retire(std::unique_ptr<QAudioSink> sink)
{
    if (!sink)
        return;
    QObject::disconnect(sink.get(), nullptr, nullptr, nullptr);
    sink->stop();
    QMutexLocker lock(&g_mutex);
    retired().push_back(std::move(sink));
}
