#pragma once

#include "kits/rtc/wire/RtcOpusDecoder.h"

#include <QByteArray>

#include <optional>

// One remote member's sound as it comes off the relay, turned into 16 kHz
// mono PCM for the jitter buffer. Opus frames are decoded in the order of
// their sequence numbers: a late or repeated frame is dropped, and a short gap
// is filled by the decoder (the last missing frame rebuilt from the next
// one's error correction, any before it concealed). After a longer gap the
// stream simply goes on, since the jitter buffer has run dry by then anyway.
// Raw PCM packets pass as they are.
class RtcAudioReceiver
{
public:
    // At most this many frames are made up for one gap.
    static constexpr int kMaxConcealedFrames = 5;
    // A frame at most this far behind is late; one further back starts the
    // stream again (the sender began anew).
    static constexpr int kLateFrames = 50;

    // The sound to play for one packet of the relay's audio kinds; empty for
    // one that is dropped or unreadable.
    QByteArray receive(quint8 kind, const QByteArray &payload);
    // Where the sound returned last ends on the sender's timeline, in ms:
    // Opus frames placed by their sequence numbers, PCM by its length.
    qint64 sentMs() const { return m_sentMs; }

private:
    QByteArray receiveOpus(const QByteArray &payload);

    RtcOpusDecoder m_decoder;
    std::optional<quint16> m_expected;
    qint64 m_lastFrame = 0; // the last decoded frame's number, not wrapping
    qint64 m_sentMs = 0;
};
