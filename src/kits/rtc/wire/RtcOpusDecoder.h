#pragma once

#include <QByteArray>

struct OpusDecoder;

// Decodes the relay's Opus frames back to 16 kHz mono 16-bit sound. A frame
// that never came is made up by the decoder itself: rebuilt from the error
// correction data of the frame after it, or concealed from what came before.
class RtcOpusDecoder
{
public:
    RtcOpusDecoder();
    ~RtcOpusDecoder();
    RtcOpusDecoder(const RtcOpusDecoder &) = delete;
    RtcOpusDecoder &operator=(const RtcOpusDecoder &) = delete;

    // The sound of one packet (at most 120 ms); empty when it cannot be read.
    QByteArray decode(const QByteArray &packet);
    // 20 ms in place of the frame just before `next`, from `next`'s error
    // correction data (concealed when it has none).
    QByteArray recover(const QByteArray &next);
    // 20 ms in place of a missing frame, from what came before.
    QByteArray conceal();

private:
    QByteArray run(const QByteArray &packet, int maxSamples, bool fromCorrection);

    OpusDecoder *m_decoder = nullptr;
};
