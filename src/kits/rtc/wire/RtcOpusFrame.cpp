/*
 * Packs and unpacks a sound payload: a big-endian 16-bit sequence number, then the raw Opus bytes.
 */
#include "kits/rtc/wire/RtcOpusFrame.h"

#include <QtEndian>

QByteArray RtcOpusFrame::encode() const
{
    QByteArray payload(2, Qt::Uninitialized);
    qToBigEndian<quint16>(sequence, payload.data());
    payload.append(opus);
    return payload;
}

std::optional<RtcOpusFrame> RtcOpusFrame::decode(const QByteArray &payload)
{
    // At least three bytes: two for the number and one or more of Opus.
    if (payload.size() < 3)
        return std::nullopt;
    return RtcOpusFrame{qFromBigEndian<quint16>(payload.constData()), payload.mid(2)};
}
