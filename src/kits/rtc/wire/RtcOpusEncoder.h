#pragma once

#include <QByteArray>

struct OpusEncoder;

// The lesson's sound as it goes on the relay: 16 kHz mono speech in 20 ms
// Opus frames at about 24 kbit/s, with in-band forward error correction, so a
// receiver that misses one frame can rebuild it from the next.
class RtcOpusEncoder
{
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kFrameSamples = kSampleRate / 50; // 20 ms
    static constexpr int kFrameBytes = kFrameSamples * 2;
    static constexpr int kBitrate = 24000;

    RtcOpusEncoder();
    ~RtcOpusEncoder();
    RtcOpusEncoder(const RtcOpusEncoder &) = delete;
    RtcOpusEncoder &operator=(const RtcOpusEncoder &) = delete;

    // One frame of kFrameSamples signed 16-bit samples; empty on failure.
    QByteArray encode(const qint16 *frame);

private:
    OpusEncoder *m_encoder = nullptr;
};
