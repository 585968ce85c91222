/*
 * Converts packets to and from their wire form: a 17-byte header of kind, uid and time, followed
 * by the payload.
 */
#include "kits/rtc/wire/RtcMediaPacket.h"

#include <QtEndian>

QByteArray RtcMediaPacket::encode() const
{
    QByteArray message(kHeaderSize, Qt::Uninitialized);
    message[0] = char(kind);
    qToBigEndian<quint64>(uid, message.data() + 1);
    qToBigEndian<qint64>(time, message.data() + 9);
    message.append(payload);
    return message;
}

std::optional<RtcMediaPacket> RtcMediaPacket::decode(const QByteArray &message)
{
    if (message.size() < kHeaderSize)
        return std::nullopt;
    RtcMediaPacket packet;
    packet.kind = quint8(message[0]);
    // Only kinds from Video to Report are accepted. A message of any other kind is dropped whole,
    // and the payload is not checked against its kind.
    if (packet.kind < Video || packet.kind > Report)
        return std::nullopt;
    packet.uid = qFromBigEndian<quint64>(message.constData() + 1);
    packet.time = qFromBigEndian<qint64>(message.constData() + 9);
    packet.payload = message.mid(kHeaderSize);
    return packet;
}
