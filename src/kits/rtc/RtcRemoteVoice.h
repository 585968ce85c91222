#pragma once

#include "kits/rtc/RtcAudioReceiver.h"
#include "kits/rtc/RtcJitterBuffer.h"

#include <optional>

// One remote member's sound on the playout thread: its packets decoded, in
// no more than about 1.5 times real time (a flood of packets cannot take the
// thread over: what goes beyond is dropped undecoded, after a burst of up to
// a second, which a stall of the network may bring), into a jitter buffer of
// its own that the mixer reads.
class RtcRemoteVoice
{
public:
    static constexpr double kDecodeSpeed = 1.5;
    static constexpr int kDecodeBurstMs = 1000;

    // One packet of the relay's audio kinds, handled at `nowMs`.
    void receive(quint8 kind, const QByteArray &payload, qint64 nowMs);
    // The next 10 ms to play.
    void read(qint16 *out) { m_buffer.read(out); }

    qint64 decodedMs() const { return m_decodedMs; }

private:
    RtcAudioReceiver m_receiver;
    RtcJitterBuffer m_buffer;
    double m_budgetMs = kDecodeBurstMs;
    std::optional<qint64> m_budgetAtMs;
    qint64 m_decodedMs = 0;
};
