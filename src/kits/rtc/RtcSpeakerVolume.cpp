/*
 * Reads and sets the speaker volume on a 0-255 scale. It uses the PulseAudio default sink when a
 * server answers, and an in-process level otherwise. Each server call opens its own PulseSession,
 * which connects on a private main loop and polls it until the context is ready or an operation
 * ends, giving up after kServerTimeoutMs. The destructor disconnects and frees everything.
 * volume() and setVolume() record whether the server was reached, and outputFactor() turns that
 * into the factor for local players: 1 while the server's volume applies, and the application
 * level over 255 otherwise.
 */
#include "kits/rtc/RtcSpeakerVolume.h"

#include <QDeadlineTimer>
#include <QThread>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

namespace {

// Each wait in runUntil stops after this long, so a server that does not answer holds the caller
// for about a second per wait.
constexpr int kServerTimeoutMs = 1000;

// One short conversation with the sound server on a main loop of its own.
class PulseSession
{
public:
    PulseSession()
    {
        m_loop = pa_mainloop_new();
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "vantiko-volume");
        // With PA_CONTEXT_NOAUTOSPAWN no server is started when none runs. A failed connect leaves
        // m_ready false, and the destructor still releases the context and the loop.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        // Stops on READY or on any failed state. A context that failed, or did not settle in time,
        // counts as not ready.
        m_ready = runUntil([this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        }) && pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }
    ~PulseSession()
    {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_mainloop_free(m_loop);
    }

    bool isReady() const { return m_ready; }
    pa_context *context() const { return m_context; }

    // Runs the loop until the operation is done; false on time-out.
    bool finish(pa_operation *operation)
    {
        if (!operation)
            return false;
        const bool done = runUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        if (!done)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return done;
    }

private:
    template <class Condition>
    bool runUntil(Condition condition)
    {
        QDeadlineTimer deadline(kServerTimeoutMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            // The iteration does not block. When it dispatched nothing, a short sleep keeps the
            // wait from spinning at full speed.
            if (pa_mainloop_iterate(m_loop, 0, nullptr) == 0)
                QThread::msleep(2);
        }
        return true;
    }

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_ready = false;
};

struct SinkVolume
{
    bool found = false;
    pa_cvolume volume{};
};

void readSink(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *result = static_cast<SinkVolume *>(userdata);
    // The callback comes once more with eol set at the end of the list, so only the first real
    // entry is kept.
    if (eol == 0 && info && !result->found) {
        result->found = true;
        result->volume = info->volume;
    }
}

std::optional<pa_cvolume> defaultSinkVolume(PulseSession &session)
{
    SinkVolume result;
    // The sink is looked up by its special default name. The lookup fails when the query times out
    // or returns no entry.
    if (!session.finish(pa_context_get_sink_info_by_name(session.context(), "@DEFAULT_SINK@", readSink, &result))
        || !result.found)
        return std::nullopt;
    return result.volume;
}

} // namespace

RtcSpeakerVolume &RtcSpeakerVolume::instance()
{
    static RtcSpeakerVolume volume;
    return volume;
}

std::optional<int> RtcSpeakerVolume::serverVolume()
{
    PulseSession session;
    if (!session.isReady())
        return std::nullopt;
    const std::optional<pa_cvolume> volume = defaultSinkVolume(session);
    if (!volume)
        return std::nullopt;
    const pa_volume_t average = pa_cvolume_avg(&*volume);
    // Takes the average of all channels, scaled so that PA_VOLUME_NORM (65536) is 255 and rounded
    // to nearest. Half of norm, 32768, gives (32768*255+32768)/65536 = 128. Amplified levels above
    // norm are capped at 255.
    return std::min(255, int((quint64(average) * 255 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM));
}

bool RtcSpeakerVolume::setServerVolume(int volume)
{
    PulseSession session;
    if (!session.isReady())
        return false;
    std::optional<pa_cvolume> channels = defaultSinkVolume(session);
    if (!channels)
        return false;
    // This is the inverse of the read scale, rounding so that a written level reads back the same.
    // 128 gives (128*65536+127)/255 = 32896, and reading 32896 gives 128 again.
    const auto level = pa_volume_t((quint64(volume) * PA_VOLUME_NORM + 127) / 255);
    // Every channel gets the same level.
    pa_cvolume_set(&*channels, channels->channels, level);
    return session.finish(pa_context_set_sink_volume_by_name(session.context(), "@DEFAULT_SINK@", &*channels,
                                                             nullptr, nullptr));
}

int RtcSpeakerVolume::volume()
{
    const std::optional<int> server = serverVolume();
    // A reading from the server switches to the server's volume. Without one, the application
    // level is reported, and outputFactor() follows this flag.
    m_usesSoundServer = server.has_value();
    return server.value_or(m_applicationVolume);
}

bool RtcSpeakerVolume::setVolume(int volume)
{
    if (volume < 0 || volume > 255)
        return false;
    // When the server took the level, the application's own level is left as it was. Otherwise the
    // level changes, and the signal fires only when the value differs.
    m_usesSoundServer = setServerVolume(volume);
    if (m_usesSoundServer)
        return true;
    if (m_applicationVolume != volume) {
        m_applicationVolume = volume;
        emit outputFactorChanged(outputFactor());
    }
    return true;
}

float RtcSpeakerVolume::outputFactor() const
{
    return m_usesSoundServer ? 1.0f : float(m_applicationVolume) / 255.0f;
}
