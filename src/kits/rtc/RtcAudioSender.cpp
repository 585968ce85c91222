#include "kits/rtc/RtcAudioSender.h"

#include "kits/rtc/RtcAudioProcessor.h"
#include "kits/rtc/wire/RtcOpusFrame.h"

namespace {

constexpr int kBytesPerMs = RtcAudioProcessor::kSampleRate / 1000 * 2;

} // namespace

RtcAudioSender::RtcAudioSender(bool processing, QObject *parent)
    : QObject(parent)
    , m_processor(processing ? std::make_unique<RtcAudioProcessor>() : nullptr)
{
}

RtcAudioSender::~RtcAudioSender()
{
    m_worker.waitForIdle();
}

void RtcAudioSender::submit(const QByteArray &pcm, const QByteArray &played, int delayMs)
{
    if (m_queued.load() >= kMaxPendingChunks)
        return;
    ++m_queued;
    m_worker.async([this, pcm, played, delayMs] {
        take(pcm, played, delayMs);
        --m_queued;
    });
}

void RtcAudioSender::take(const QByteArray &pcm, const QByteArray &played, int delayMs)
{
    if (m_processor)
        m_processor->takeCaptureChunk(int(pcm.size() / kBytesPerMs), delayMs);
    m_pending.append(pcm);
    if (m_processor)
        m_pendingPlayed.append(played);
    static_assert(RtcOpusEncoder::kFrameBytes == 2 * RtcAudioProcessor::kFrameBytes);
    qsizetype at = 0;
    for (; at + RtcOpusEncoder::kFrameBytes <= m_pending.size(); at += RtcOpusEncoder::kFrameBytes) {
        auto *frame = reinterpret_cast<qint16 *>(m_pending.data() + at);
        if (m_processor) {
            processFrame(frame, delayMs);
            processFrame(frame + RtcAudioProcessor::kFrameSamples, delayMs);
        }
        const QByteArray opus = m_encoder.encode(frame);
        if (opus.isEmpty())
            continue;
        const QByteArray payload = RtcOpusFrame{m_sequence++, opus}.encode();
        Threads::dispatchMainAsync(this, [this, payload] { emit frameReady(payload); });
    }
    m_pending.remove(0, at);
}

// One 10 ms microphone frame, after the 10 ms that played while it was
// recorded.
void RtcAudioSender::processFrame(qint16 *frame, int delayMs)
{
    m_processor->addRender(m_pendingPlayed.left(RtcAudioProcessor::kFrameBytes));
    m_pendingPlayed.remove(0, RtcAudioProcessor::kFrameBytes);
    m_processor->processCapture(frame, delayMs);
}
