/*
 * Gathers microphone sound until whole 20 ms encoder frames exist, hands those out and keeps the
 * remainder for the next call. With processing on, each 10 ms inside them is cleaned in place
 * together with an equal slice of played sound. The played sound has its own pending buffer, so
 * the two stay paired across calls.
 */
#include "kits/rtc/RtcMicrophoneFrames.h"

#include "kits/rtc/RtcAudioProcessor.h"
#include "kits/rtc/wire/RtcOpusEncoder.h"

namespace {

// 20 ms times the bytes of one 10 ms processor frame divided by 10; the static_assert ties this to
// the size the encoder expects.
constexpr qsizetype kFrameBytes = RtcMicrophoneFrames::kFrameMs * RtcAudioProcessor::kFrameBytes / 10;
static_assert(kFrameBytes == RtcOpusEncoder::kFrameBytes);

} // namespace

RtcMicrophoneFrames::RtcMicrophoneFrames(bool processing)
    : m_processor(processing ? std::make_unique<RtcAudioProcessor>() : nullptr)
{
}

RtcMicrophoneFrames::~RtcMicrophoneFrames() = default;

QByteArray RtcMicrophoneFrames::take(const QByteArray &pcm, const QByteArray &played, int delayMs)
{
    m_pending.append(pcm);
    if (m_processor)
        m_pendingPlayed.append(played);
    // Rounds down to whole frames: with N bytes per frame, 2.5N pending gives 2N out and leaves
    // 0.5N waiting.
    const qsizetype whole = m_pending.size() / kFrameBytes * kFrameBytes;
    QByteArray frames = m_pending.left(whole);
    m_pending.remove(0, whole);
    if (m_processor) {
        auto *samples = reinterpret_cast<qint16 *>(frames.data());
        // whole / 2 is the sample count; the step is one 10 ms processor frame, two per 20 ms
        // frame.
        for (qsizetype at = 0; at < whole / 2; at += RtcAudioProcessor::kFrameSamples)
            processFrame(samples + at, delayMs);
    }
    return frames;
}

// One 10 ms microphone frame, after the 10 ms that played while it was
// recorded.
void RtcMicrophoneFrames::processFrame(qint16 *frame, int delayMs)
{
    QByteArray played = m_pendingPlayed.left(RtcAudioProcessor::kFrameBytes);
    m_pendingPlayed.remove(0, played.size());
    // Less played than recorded: the output was handed nothing meanwhile.
    played.resize(RtcAudioProcessor::kFrameBytes, '\0');
    // Played sound is taken in the same order the frames were recorded, so each reference slice
    // stays aligned with its frame; a shortfall was zero-padded.
    m_processor->processCapture(frame, reinterpret_cast<const qint16 *>(played.constData()), delayMs);
}
