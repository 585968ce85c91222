#include "kits/rtc/wire/RtcOpusEncoder.h"

#include <opus.h>

namespace {

// The loss the encoder plans its error correction for; without one it sends
// none.
constexpr int kExpectedLossPercent = 10;
// Far above what 20 ms at this bitrate takes.
constexpr int kMaxPacketBytes = 1275;
// Half the encoder's search effort: for speech at this bitrate it halves the
// time a frame takes (it runs once per 20 ms per sender, the scripted teacher
// included) for a difference hardly heard.
constexpr int kComplexity = 5;

} // namespace

RtcOpusEncoder::RtcOpusEncoder()
{
    int error = OPUS_OK;
    m_encoder = opus_encoder_create(kSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (error != OPUS_OK || !m_encoder) {
        m_encoder = nullptr;
        return;
    }
    opus_encoder_ctl(m_encoder, OPUS_SET_BITRATE(kBitrate));
    opus_encoder_ctl(m_encoder, OPUS_SET_INBAND_FEC(1));
    opus_encoder_ctl(m_encoder, OPUS_SET_PACKET_LOSS_PERC(kExpectedLossPercent));
    opus_encoder_ctl(m_encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    opus_encoder_ctl(m_encoder, OPUS_SET_COMPLEXITY(kComplexity));
}

RtcOpusEncoder::~RtcOpusEncoder()
{
    if (m_encoder)
        opus_encoder_destroy(m_encoder);
}

QByteArray RtcOpusEncoder::encode(const qint16 *frame)
{
    if (!m_encoder)
        return {};
    QByteArray packet(kMaxPacketBytes, Qt::Uninitialized);
    const int size = opus_encode(m_encoder, frame, kFrameSamples, reinterpret_cast<unsigned char *>(packet.data()),
                                 kMaxPacketBytes);
    if (size <= 0)
        return {};
    packet.truncate(size);
    return packet;
}
