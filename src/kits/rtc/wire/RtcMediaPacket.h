#pragma once

#include <QByteArray>

#include <optional>

// One binary message of the media relay: kind (1 byte), uid (8 bytes), time
// in microseconds (8 bytes), both big-endian, then the payload. A sender
// writes uid 0; the relay stamps the sender's joined uid before forwarding.
struct RtcMediaPacket
{
    enum Kind : quint8 {
        Video = 1, // a JPEG picture, 320 x 240
        Audio = 2, // 16 kHz mono signed 16-bit little-endian PCM, 20 ms
        OpusAudio = 3, // an RtcOpusFrame: sequence number and 20 ms of Opus
        VideoPiece = 4, // one piece of a larger picture (RtcPicturePieces)
        // The link's measure between two ends, never forwarded: a stamp
        // carries its sender's clock as its time, and the receiver answers
        // with a report of when it got it (RtcMediaWriter).
        Stamp = 5,
        Report = 6,
    };

    static constexpr int kHeaderSize = 17;
    // The relay closes a connection that sends a larger message.
    static constexpr int kMaxMessageSize = 256 * 1024;

    quint8 kind = Video;
    quint64 uid = 0;
    qint64 time = 0;
    QByteArray payload;

    bool isAudio() const { return kind == Audio || kind == OpusAudio; }
    bool isMedia() const { return kind <= VideoPiece; }

    QByteArray encode() const;
    // Nothing for a message too short or of an unknown kind.
    static std::optional<RtcMediaPacket> decode(const QByteArray &message);
};
