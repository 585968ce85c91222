/*
 * Builds ICMP echo requests and checks echo replies for IPv4 and IPv6. pingPacketWithType lays out
 * the type, identifier and sequence and can fill in the checksum. The validate functions strip an
 * optional IPv4 header and verify the IPv4 checksum. They then check the reply type, the code, the
 * identifier, and that the sequence number is one already sent. isValidSequence handles the 16-bit
 * counter wrapping around.
 */
#include "devicetest/ping/PingPacket.h"

#include <QtEndian>

#include <cstring>

namespace PingPacket {

namespace {

constexpr int kIpv4MinimumHeader = 20;
constexpr quint8 kProtocolIcmp = 1;

quint16 readBig16(const QByteArray &bytes, qsizetype offset)
{
    return qFromBigEndian<quint16>(bytes.constData() + offset);
}

// The echo-reply fields both families check: length, type, code 0, our
// identifier and a sequence number we sent. Answers the sequence number.
std::optional<quint16> echoReplySequence(const QByteArray &icmp, quint8 replyType, const Expected &expected)
{
    if (icmp.size() < kHeaderLength)
        return std::nullopt;
    // The type must be the family's reply type, and the code must be 0.
    if (quint8(icmp.at(0)) != replyType || quint8(icmp.at(1)) != 0)
        return std::nullopt;
    if (readBig16(icmp, 4) != expected.identifier)
        return std::nullopt;
    const quint16 sequence = readBig16(icmp, 6);
    if (!isValidSequence(sequence, expected.nextSequenceNumber, expected.hasWrapped))
        return std::nullopt;
    return sequence;
}

// The ICMP checks shared by both forms of an IPv4 reply.
std::optional<Reply> validateIcmpV4(const QByteArray &icmp, int timeToLive, const Expected &expected)
{
    if (icmp.size() < kHeaderLength)
        return std::nullopt;
    quint16 received = 0;
    // Compared in memory byte order, matching checksum(), which sums words without byte swapping.
    std::memcpy(&received, icmp.constData() + 2, sizeof received);
    // The checksum is recomputed over the message with its own field zeroed, as it was when the
    // message was sent.
    QByteArray zeroed = icmp;
    zeroed[2] = 0;
    zeroed[3] = 0;
    if (checksum(zeroed) != received)
        return std::nullopt;
    const std::optional<quint16> sequence = echoReplySequence(icmp, kEchoReplyV4, expected);
    if (!sequence)
        return std::nullopt;
    return Reply{*sequence, timeToLive, icmp};
}

} // namespace

quint16 checksum(const QByteArray &bytes)
{
    // The Internet checksum: 16-bit words in memory order are summed into 32 bits, folded, then
    // inverted. A sum of 0x1fffe folds to 0xffff, which inverts to 0x0000.
    quint32 sum = 0;
    const qsizetype words = bytes.size() / 2;
    for (qsizetype i = 0; i < words; ++i) {
        quint16 word = 0;
        std::memcpy(&word, bytes.constData() + 2 * i, sizeof word);
        sum += word;
    }
    if (bytes.size() % 2)
        sum += quint8(bytes.back());
    sum = (sum >> 16) + (sum & 0xffff);
    // A second fold absorbs a carry from the first: 0x2ffff folds to 0x10001, and adding its carry
    // leaves 0x0002 in the low 16 bits.
    sum += sum >> 16;
    return quint16(~sum);
}

QByteArray defaultPayload(quint16 sequenceNumber)
{
    // Sequence 0 gives 99, 99 gives 0 and 100 gives 99 again. The count is right-aligned in 28
    // characters, so every payload has the same length.
    const int bottles = 99 - sequenceNumber % 100;
    return QString::asprintf("%28d bottles of beer on the wall", bottles).toLatin1();
}

QByteArray pingPacketWithType(quint8 type, const QByteArray &payload, bool requiresChecksum, quint16 identifier,
                              quint16 sequenceNumber)
{
    // A header of kHeaderLength zero bytes, so the code and checksum start at 0. The identifier
    // and sequence go big-endian at offsets 4 and 6.
    QByteArray packet(kHeaderLength, '\0');
    packet[0] = char(type);
    qToBigEndian<quint16>(identifier, packet.data() + 4);
    qToBigEndian<quint16>(sequenceNumber, packet.data() + 6);
    packet.append(payload);
    // The checksum covers header and payload and is computed while its own field is still zero.
    // Without requiresChecksum the field stays zero.
    if (requiresChecksum) {
        const quint16 sum = checksum(packet);
        std::memcpy(packet.data() + 2, &sum, sizeof sum);
    }
    return packet;
}

bool isValidSequence(quint16 sequenceNumber, quint16 nextSequenceNumber, bool hasWrapped)
{
    // Before wrapping, only numbers below the next one have been sent: a next of 5 accepts 0–4.
    if (!hasWrapped)
        return sequenceNumber < nextSequenceNumber;
    // After wrapping, the distance back from next is taken modulo 65536: a next of 3 and a
    // sequence of 65534 give 5, accepted when below kWrappedWindow.
    return quint16(nextSequenceNumber - sequenceNumber) < kWrappedWindow;
}

std::optional<Ipv4Header> icmpHeaderOffsetInIPv4Packet(const QByteArray &datagram)
{
    // Each length check comes before the field it guards.
    if (datagram.size() < kIpv4MinimumHeader + kHeaderLength)
        return std::nullopt;
    // The high nibble is the IP version and the low nibble the header length in 32-bit words; byte
    // 9 is the protocol.
    const quint8 versionAndLength = quint8(datagram.at(0));
    if ((versionAndLength >> 4) != 4 || quint8(datagram.at(9)) != kProtocolIcmp)
        return std::nullopt;
    // A length of 5 words gives 20 bytes; with options, 6 words give 24.
    const qsizetype headerLength = qsizetype(versionAndLength & 0x0f) * 4;
    // Checked again because options can push the ICMP header past the minimum size checked above.
    if (datagram.size() < headerLength + kHeaderLength)
        return std::nullopt;
    // Byte 8 is the time to live.
    return Ipv4Header{headerLength, quint8(datagram.at(8))};
}

std::optional<Reply> validateIPv4(const QByteArray &packet, bool withIpHeader, int timeToLive,
                                  const Expected &expected)
{
    // Without an IP header the caller's time to live is used; with one, the header's own value
    // replaces it.
    if (!withIpHeader)
        return validateIcmpV4(packet, timeToLive, expected);
    const std::optional<Ipv4Header> header = icmpHeaderOffsetInIPv4Packet(packet);
    if (!header)
        return std::nullopt;
    return validateIcmpV4(packet.mid(header->icmpOffset), header->timeToLive, expected);
}

std::optional<Reply> validateIPv6(const QByteArray &packet, const Expected &expected)
{
    // An IPv6 reply is reported with a time to live of 0.
    const std::optional<quint16> sequence = echoReplySequence(packet, kEchoReplyV6, expected);
    if (!sequence)
        return std::nullopt;
    return Reply{*sequence, 0, packet};
}

} // namespace PingPacket
