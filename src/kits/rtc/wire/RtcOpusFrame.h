#pragma once

#include <QByteArray>

#include <optional>

// The payload of an Opus sound packet on the relay: a sequence number (2
// bytes, big-endian, counting up by one per 20 ms frame and wrapping) followed
// by one Opus packet. The number lets the receiver see a frame that went
// missing and conceal it.
struct RtcOpusFrame
{
    quint16 sequence = 0;
    QByteArray opus;

    QByteArray encode() const;
    // Nothing for a payload too short to hold a sequence number and a packet.
    static std::optional<RtcOpusFrame> decode(const QByteArray &payload);
};
