/*
 * Turns Opus packets back into 16-bit mono PCM bytes at the encoder's sample rate. decode, recover
 * and conceal all go through run, differing only in packet, sample cap and correction flag. All
 * three share one decoder state, so calls should follow the order in which frames play.
 */
#include "kits/rtc/wire/RtcOpusDecoder.h"

#include "kits/rtc/wire/RtcOpusEncoder.h"

#include <opus.h>

namespace {

// 16000 × 120 / 1000 = 1920 samples, the longest packet Opus allows, so decode never cuts a valid
// packet short.
constexpr int kMaxPacketSamples = RtcOpusEncoder::kSampleRate * 120 / 1000;

} // namespace

RtcOpusDecoder::RtcOpusDecoder()
{
    int error = OPUS_OK;
    m_decoder = opus_decoder_create(RtcOpusEncoder::kSampleRate, 1, &error);
    // On failure the decoder stays null, and every later call returns empty sound.
    if (error != OPUS_OK)
        m_decoder = nullptr;
}

RtcOpusDecoder::~RtcOpusDecoder()
{
    if (m_decoder)
        opus_decoder_destroy(m_decoder);
}

QByteArray RtcOpusDecoder::decode(const QByteArray &packet)
{
    if (packet.isEmpty())
        return {};
    return run(packet, kMaxPacketSamples, false);
}

QByteArray RtcOpusDecoder::recover(const QByteArray &next)
{
    // A correction decode asks for exactly one 20 ms frame (320 samples); an empty next packet or
    // a failed decode falls back to concealment.
    QByteArray pcm = next.isEmpty() ? QByteArray() : run(next, RtcOpusEncoder::kFrameSamples, true);
    return pcm.isEmpty() ? conceal() : pcm;
}

QByteArray RtcOpusDecoder::conceal()
{
    return run({}, RtcOpusEncoder::kFrameSamples, false);
}

QByteArray RtcOpusDecoder::run(const QByteArray &packet, int maxSamples, bool fromCorrection)
{
    if (!m_decoder)
        return {};
    // Two bytes per 16-bit sample; the buffer is cut down to the samples actually produced.
    QByteArray pcm(maxSamples * 2, Qt::Uninitialized);
    // An empty packet is passed as null, which libopus takes as a lost packet to conceal.
    const auto *data = packet.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(packet.constData());
    const int samples = opus_decode(m_decoder, data, opus_int32(packet.size()), reinterpret_cast<opus_int16 *>(pcm.data()),
                                    maxSamples, fromCorrection ? 1 : 0);
    if (samples <= 0)
        return {};
    pcm.truncate(samples * 2);
    return pcm;
}
