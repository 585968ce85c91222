/*
 * Plays the remote voices on a dedicated thread. push and remove queue work under m_handMutex and
 * post at most one take to m_context, which moves packets into per-member RtcRemoteVoice objects.
 * A precise 10 ms timer calls feed, which mixes whole frames into the room the sink has and gives
 * the tap exactly the bytes written. Statistics reach other threads through atomics and
 * m_statsMutex, while Output is created, used and destroyed only on m_thread.
 */
#include "kits/rtc/RtcPlayoutMixer.h"

#include "kits/rtc/RtcMicrophone.h"
#include "kits/rtc/RtcRemoteVoice.h"
#include "kits/rtc/RtcRetiredSinks.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace {

constexpr int kFeedIntervalMs = 10;
// One 10 ms jitter-buffer frame in bytes, two per 16-bit sample.
constexpr int kFrameBytes = RtcJitterBuffer::kFrameSamples * 2;

} // namespace

// Holds the sink and everything feed needs; its destructor passes the sink to RtcRetiredSinks
// instead of deleting it.
struct RtcPlayoutMixer::Output
{
    explicit Output(const QAudioDevice &device)
        : sink(std::make_unique<QAudioSink>(device, RtcMicrophone::pcmFormat()))
    {
    }
    ~Output() { RtcRetiredSinks::retire(std::move(sink)); }

    std::unique_ptr<QAudioSink> sink;
    QIODevice *device = nullptr;
    QTimer timer;
    QElapsedTimer clock;
    // When the output was last fed, and how much it then held (ms).
    std::optional<qint64> fedAtMs;
    qint64 heldMs = 0;
    std::map<quint64, RtcRemoteVoice> voices;
};

RtcPlayoutMixer::RtcPlayoutMixer(const QAudioDevice &output, Tap tap, QObject *parent)
    : QObject(parent)
    , m_tap(std::move(tap))
{
    m_thread.setObjectName(QStringLiteral("rtc-playout"));
    m_context.moveToThread(&m_thread);
    m_thread.start(QThread::TimeCriticalPriority);
    // The sink and its timer belong to the playout thread from the start.
    QMetaObject::invokeMethod(&m_context, [this, output] {
        m_output = std::make_unique<Output>(output);
        m_output->clock.start();
        // An 80 ms buffer keeps latency short, and feed tops it up every 10 ms.
        m_output->sink->setBufferSize(kOutputBufferBytes);
        m_output->device = m_output->sink->start();
        m_output->timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_output->timer, &QTimer::timeout, &m_context, [this] { feed(); });
        m_output->timer.start(kFeedIntervalMs);
    }, Qt::BlockingQueuedConnection);
}

RtcPlayoutMixer::~RtcPlayoutMixer()
{
    // The output is destroyed on its own thread, where its sink and timer live, before that thread
    // is stopped.
    QMetaObject::invokeMethod(&m_context, [this] {
        m_output.reset();
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void RtcPlayoutMixer::push(quint64 uid, quint8 kind, const QByteArray &payload)
{
    QMutexLocker lock(&m_handMutex);
    m_handed.push_back({uid, kind, payload});
    m_handedBytes += payload.size();
    // The oldest packets give way until both the count bound and the byte bound hold; for example,
    // a 257th waiting packet drops the first.
    while (qsizetype(m_handed.size()) > kMaxHandedPackets || m_handedBytes > kMaxHandedBytes) {
        m_handedBytes -= m_handed.front().payload.size();
        m_handed.pop_front();
    }
    // Called with the lock held, as postTake requires.
    postTake();
}

void RtcPlayoutMixer::remove(quint64 uid)
{
    QMutexLocker lock(&m_handMutex);
    // The member's queued packets are dropped, so none of them can recreate its voice after the
    // removal.
    std::erase_if(m_handed, [&](const Handed &packet) {
        if (packet.uid != uid)
            return false;
        m_handedBytes -= packet.payload.size();
        return true;
    });
    m_removed.insert(uid);
    postTake();
}

void RtcPlayoutMixer::postTake()
{
    // Only one take is queued at a time; take clears the flag under the same mutex, so a later
    // push posts another.
    if (std::exchange(m_takePosted, true))
        return;
    // Queued to m_context, so take runs on the playout thread.
    QMetaObject::invokeMethod(&m_context, [this] { take(); });
}

void RtcPlayoutMixer::take()
{
    std::deque<Handed> packets;
    QSet<quint64> removed;
    {
        QMutexLocker lock(&m_handMutex);
        packets.swap(m_handed);
        removed.swap(m_removed);
        m_handedBytes = 0;
        m_takePosted = false;
    }
    // Work arriving after the destructor reset m_output is discarded.
    if (!m_output)
        return;
    // A removal came after every packet of its member still here: those
    // pushed before it were dropped when it came.
    for (quint64 uid : std::as_const(removed)) {
        m_output->voices.erase(uid);
        QMutexLocker lock(&m_statsMutex);
        m_decodedMs.remove(uid);
    }
    for (const Handed &packet : packets) {
        // operator[] creates a voice for a new or returning member.
        RtcRemoteVoice &voice = m_output->voices[packet.uid];
        voice.receive(packet.kind, packet.payload, m_output->clock.elapsed());
        QMutexLocker lock(&m_statsMutex);
        m_decodedMs.insert(packet.uid, voice.decodedMs());
    }
}

void RtcPlayoutMixer::setVolume(float factor)
{
    // Queued to the playout thread, which owns the sink.
    QMetaObject::invokeMethod(&m_context, [this, factor] { m_output->sink->setVolume(factor); });
}

qint64 RtcPlayoutMixer::decodedMs(quint64 uid) const
{
    QMutexLocker lock(&m_statsMutex);
    // Zero for a member never seen or already removed.
    return m_decodedMs.value(uid);
}

void RtcPlayoutMixer::feed()
{
    if (!m_output->device)
        return;
    const qint64 now = m_output->clock.elapsed();
    const qsizetype free = m_output->sink->bytesFree();
    // Found empty: it ran dry for the time since the last feed beyond what
    // that feed left in it.
    if (m_output->fedAtMs && free >= m_output->sink->bufferSize())
        m_outputDryMs += std::max<qint64>(0, now - *m_output->fedAtMs - m_output->heldMs);
    // Only whole 10 ms frames are mixed, capped at the buffer size; at 320 bytes per frame, 1000
    // bytes free gives 3 frames.
    const qsizetype frames = std::min<qsizetype>(free, kOutputBufferBytes) / kFrameBytes;
    if (frames > 0) {
        QByteArray mix(frames * kFrameBytes, '\0');
        auto *mixed = reinterpret_cast<qint16 *>(mix.data());
        qint16 part[RtcJitterBuffer::kFrameSamples];
        for (qsizetype frame = 0; frame < frames; ++frame) {
            qint16 *out = mixed + frame * RtcJitterBuffer::kFrameSamples;
            // Voices are summed sample by sample and clamped to 16 bits, so loud overlaps clip
            // instead of wrapping around.
            for (auto &[uid, voice] : m_output->voices) {
                voice.read(part);
                for (int i = 0; i < RtcJitterBuffer::kFrameSamples; ++i)
                    out[i] = qint16(std::clamp(int(out[i]) + int(part[i]), -32768, 32767));
            }
        }
        // The tap gets only what the device accepted, so the echo reference matches what will
        // actually play.
        const qint64 written = m_output->device->write(mix);
        if (m_tap && written > 0)
            m_tap(written == mix.size() ? mix : mix.left(written));
    }
    // Measured after writing; a 2560-byte buffer with 640 free holds 1920 bytes, which is 60 ms at
    // 32 bytes per ms.
    m_outputBuffered = std::max<qsizetype>(0, m_output->sink->bufferSize() - m_output->sink->bytesFree());
    m_output->fedAtMs = now;
    m_output->heldMs = m_outputBuffered / (kFrameBytes / 10);
}
