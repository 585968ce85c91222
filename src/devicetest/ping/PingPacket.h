#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// ICMP echo packets: building requests and checking replies. No sockets.
// Replies come in two forms: a whole IPv4 datagram (IP header first, as a raw
// socket reads it) or the ICMP message alone (as a datagram socket reads it,
// the time to live handed over beside it).
namespace PingPacket {

constexpr quint8 kEchoRequestV4 = 8;
constexpr quint8 kEchoReplyV4 = 0;
constexpr quint8 kEchoRequestV6 = 128;
constexpr quint8 kEchoReplyV6 = 129;
constexpr int kHeaderLength = 8;
constexpr int kPayloadLength = 56;
// How far behind the counter a reply may be once the counter has wrapped.
constexpr int kWrappedWindow = 120;

// The Internet checksum (RFC 1071) of the bytes, 16-bit words summed in memory
// order; write it back in memory order as well.
quint16 checksum(const QByteArray &bytes);

// The 56-byte default payload of a request: "%28zd bottles of beer on the
// wall" with 99 − (sequence number mod 100).
QByteArray defaultPayload(quint16 sequenceNumber);

// A request: type, code 0, checksum (when asked; else 0), identifier and
// sequence number in network order, then the payload.
QByteArray pingPacketWithType(quint8 type, const QByteArray &payload, bool requiresChecksum, quint16 identifier,
                              quint16 sequenceNumber);

// Whether a reply numbered so answers one of our requests.
bool isValidSequence(quint16 sequenceNumber, quint16 nextSequenceNumber, bool hasWrapped);

// The offset of the ICMP message in an IPv4 datagram and its time to live;
// nothing when the datagram is not a whole IPv4 ICMP datagram.
struct Ipv4Header
{
    qsizetype icmpOffset = 0;
    int timeToLive = 0;
};
std::optional<Ipv4Header> icmpHeaderOffsetInIPv4Packet(const QByteArray &datagram);

// A valid reply: its sequence number, time to live and ICMP message.
struct Reply
{
    quint16 sequenceNumber = 0;
    int timeToLive = 0;
    QByteArray icmpMessage;
};

// What a reply must match: our identifier and the state of our counter.
struct Expected
{
    quint16 identifier = 0;
    quint16 nextSequenceNumber = 0;
    bool hasWrapped = false;
};

// An IPv4 echo reply in either form (timeToLive is used for the ICMP-only
// form); nothing when it is not a valid answer to us.
std::optional<Reply> validateIPv4(const QByteArray &packet, bool withIpHeader, int timeToLive,
                                  const Expected &expected);
// An ICMPv6 echo reply (always the ICMP message alone; the system has checked
// its checksum). Its time to live reads 0.
std::optional<Reply> validateIPv6(const QByteArray &packet, const Expected &expected);

} // namespace PingPacket
