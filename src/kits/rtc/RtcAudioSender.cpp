/*
 * Carries microphone sound to the relay as Opus payloads: submit queues each chunk on the serial
 * worker, take cuts and cleans it through m_frames and encodes each whole frame, and every
 * numbered payload is handed back to the main thread through frameReady.
 */
#include "kits/rtc/RtcAudioSender.h"

#include "kits/rtc/wire/RtcOpusFrame.h"

RtcAudioSender::RtcAudioSender(bool processing, QObject *parent)
    : QObject(parent)
    , m_frames(processing)
{
}

RtcAudioSender::~RtcAudioSender()
{
    // Queued tasks use this object's members, so they must all have run before those members are
    // destroyed.
    m_worker.waitForIdle();
}

void RtcAudioSender::submit(const QByteArray &pcm, const QByteArray &played, int delayMs)
{
    if (m_queued.load() >= kMaxPendingChunks)
        return;
    // The count goes up before the task is posted, so tasks not yet run also count toward the
    // limit.
    ++m_queued;
    m_worker.async([this, pcm, played, delayMs] {
        take(pcm, played, delayMs);
        --m_queued;
    });
}

void RtcAudioSender::take(const QByteArray &pcm, const QByteArray &played, int delayMs)
{
    const QByteArray frames = m_frames.take(pcm, played, delayMs);
    for (qsizetype at = 0; at < frames.size(); at += RtcOpusEncoder::kFrameBytes) {
        const QByteArray opus = m_encoder.encode(reinterpret_cast<const qint16 *>(frames.constData() + at));
        // An empty encoding uses up no sequence number, so numbers stay consecutive over the
        // payloads actually sent.
        if (opus.isEmpty())
            continue;
        const QByteArray payload = RtcOpusFrame{m_sequence++, opus}.encode();
        Threads::dispatchMainAsync(this, [this, payload] { emit frameReady(payload); });
    }
}
