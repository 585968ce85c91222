/*
 * Pings one host over an unprivileged ICMP socket. start looks the name up asynchronously;
 * hostResolved keeps the first address of an accepted family, and startWithHostAddress opens a
 * datagram socket bound to the identifier, whose notifier calls readData. sendPacket sends a
 * request and then advances the sequence counter. readData checks each datagram with PingPacket
 * against the identifier and counter, then hands the delegate a reply or an unexpected packet.
 */
#include "devicetest/ping/STSimplePing.h"

#include "devicetest/ping/STSimplePingDelegate.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kMaximumDatagram = 65535;

PingError systemError(int code)
{
    return PingError{PingError::Domain::System, code, QString::fromLocal8Bit(std::strerror(code))};
}

// The interface index of an IPv6 scope given as an index or as a name
// ("fe80::1%eth0"); 0 for none or an unknown name.
quint32 scopeIndex(const QString &scope)
{
    bool numeric = false;
    const uint index = scope.toUInt(&numeric);
    return numeric ? index : quint32(QNetworkInterface::interfaceIndexFromName(scope));
}

} // namespace

quint16 STSimplePing::identifierFrom(quint32 random)
{
    // random % 0xFFFF lies in 0..65534, so the result lies in 1..65535: 0xFFFF gives 1, 65534
    // gives 65535.
    return quint16(1 + random % 0xFFFF);
}

QByteArray STSimplePing::socketAddress(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        sockaddr_in ipv4{};
        ipv4.sin_family = AF_INET;
        // toIPv4Address gives host order; htonl turns it into the network order the socket address
        // needs.
        ipv4.sin_addr.s_addr = htonl(address.toIPv4Address());
        return QByteArray(reinterpret_cast<const char *>(&ipv4), sizeof ipv4);
    }
    sockaddr_in6 ipv6{};
    ipv6.sin6_family = AF_INET6;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&ipv6.sin6_addr, bytes.c, sizeof bytes.c);
    ipv6.sin6_scope_id = scopeIndex(address.scopeId());
    return QByteArray(reinterpret_cast<const char *>(&ipv6), sizeof ipv6);
}

// The identifier is drawn once here and kept across stop and start, so every request of this
// pinger carries it.
STSimplePing::STSimplePing(const QString &hostName, QObject *parent)
    : QObject(parent)
    , m_hostName(hostName)
    , m_identifier(identifierFrom(QRandomGenerator::global()->generate()))
{
}

STSimplePing::~STSimplePing()
{
    // Cleared first, so nothing is reported to a delegate while the pinger is torn down.
    m_delegate = nullptr;
    stop();
}

int STSimplePing::hostAddressFamily() const
{
    // Both sockaddr_in and sockaddr_in6 are at least this long; a shorter or empty address has no
    // family.
    if (m_hostAddress.size() < qsizetype(sizeof(sockaddr_in)))
        return 0;
    sa_family_t family = 0;
    // Copied out rather than read in place, since the byte array's data need not be aligned for a
    // sockaddr.
    std::memcpy(&family, m_hostAddress.constData() + offsetof(sockaddr, sa_family), sizeof family);
    return family;
}

void STSimplePing::start()
{
    // A caller wanting a fresh start must call stop first.
    if (m_lookupId != -1 || !m_hostAddress.isEmpty())
        return;
    // A numeric address resolves at once; a name is looked up on Qt's
    // resolver threads and answered here.
    m_lookupId = QHostInfo::lookupHost(m_hostName, this, &STSimplePing::hostResolved);
}

void STSimplePing::hostResolved(const QHostInfo &info)
{
    // Answers to a lookup that stop aborted or a later start replaced are dropped.
    if (info.lookupId() != m_lookupId)
        return;
    m_lookupId = -1;
    if (info.error() != QHostInfo::NoError) {
        failWithError(PingError{PingError::Domain::Network, PingError::kLookupFailed, info.errorString()});
        return;
    }
    // The first IPv4 or IPv6 address that the style allows is kept, in resolver order: with
    // IPv4Only and [IPv6, IPv4], the IPv4 one is kept.
    for (const QHostAddress &address : info.addresses()) {
        const bool ipv4 = address.protocol() == QAbstractSocket::IPv4Protocol;
        const bool ipv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
        if (!ipv4 && !ipv6)
            continue;
        // Set before the style check, so the kept address overwrites any skipped one; if none is
        // kept, failWithError's stop clears it.
        m_IPAddress = address.toString();
        if ((ipv6 && m_addressStyle == IPv4Only) || (ipv4 && m_addressStyle == IPv6Only))
            continue;
        m_hostAddress = socketAddress(address);
        break;
    }
    if (m_hostAddress.isEmpty()) {
        failWithError(PingError{PingError::Domain::Network, PingError::kHostNotFound,
                                QStringLiteral("no address of an accepted family")});
        return;
    }
    startWithHostAddress();
}

void STSimplePing::startWithHostAddress()
{
    const int family = hostAddressFamily();
    if (family != AF_INET && family != AF_INET6) {
        failWithError(systemError(EPROTONOSUPPORT));
        return;
    }
    const int protocol = family == AF_INET ? int(IPPROTO_ICMP) : int(IPPROTO_ICMPV6);
    // Non-blocking, so a read with nothing waiting returns at once instead of stalling the event
    // loop.
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        // EACCES: the system keeps ICMP datagram sockets from our group.
        failWithError(systemError(errno));
        return;
    }
    // Bound with our identifier as its port, the socket sends and receives
    // our identifier instead of one the kernel picks.
    int bound = 0;
    if (family == AF_INET) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(m_identifier);
        bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local);
        const int on = 1;
        // Each received datagram then carries its time to live as a control message for readData;
        // IPv6 asks for none, so its replies report 0.
        if (bound == 0)
            bound = ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    } else {
        sockaddr_in6 local{};
        local.sin6_family = AF_INET6;
        local.sin6_port = htons(m_identifier);
        bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local);
    }
    if (bound != 0) {
        // Saved before close, which may overwrite errno.
        const int code = errno;
        ::close(fd);
        failWithError(systemError(code));
        return;
    }
    m_socket = fd;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &STSimplePing::readData);
    if (m_delegate)
        m_delegate->didStartWithAddress(this, m_hostAddress);
}

void STSimplePing::stop()
{
    if (m_lookupId != -1) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    // The notifier goes before the descriptor it watches is closed; deleting a null pointer does
    // nothing, so stop may be repeated.
    delete m_notifier.data();
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    m_IPAddress.clear();
    m_hostAddress.clear();
}

void STSimplePing::failWithError(const PingError &error)
{
    // Stopped before the delegate hears of it, so the delegate finds the pinger idle and may start
    // it again.
    stop();
    if (m_delegate)
        m_delegate->didFailWithError(this, error);
}

void STSimplePing::setHostAddress(const QByteArray &address, const QString &text)
{
    m_hostAddress = address;
    m_IPAddress = text;
}

void STSimplePing::sendPacket(const QByteArray &packet)
{
    // Captured before any delegate call, so the request is reported under the number it was sent
    // with.
    const quint16 sequence = m_nextSequenceNumber;
    std::optional<PingError> error;
    if (m_socket < 0) {
        error = systemError(EBADF);
    } else {
        // readData measures every reply's time from this latest send.
        m_pingStartDate.start();
        const ssize_t sent = ::sendto(m_socket, packet.constData(), size_t(packet.size()), 0,
                                      reinterpret_cast<const sockaddr *>(m_hostAddress.constData()),
                                      socklen_t(m_hostAddress.size()));
        if (sent < 0)
            error = systemError(errno);
        else if (sent != packet.size())
            error = systemError(ENOBUFS);
    }
    // A delegate may destroy the pinger from its callback; the guard keeps the counter from being
    // touched afterwards.
    QPointer<STSimplePing> self(this);
    if (m_delegate) {
        if (error)
            m_delegate->didFailToSendPacket(this, packet, sequence, *error);
        else
            m_delegate->didSendPacket(this, packet, sequence);
    }
    // Advanced on failure too, so every attempt uses up a number.
    if (self)
        advanceSequenceNumber();
}

void STSimplePing::advanceSequenceNumber()
{
    ++m_nextSequenceNumber;
    // The quint16 counter wraps from 65535 to 0; the flag is never cleared and goes into every
    // reply check.
    if (m_nextSequenceNumber == 0)
        m_nextSequenceNumberHasWrapped = true;
}

QByteArray STSimplePing::packetWithPingData(const QByteArray &payload) const
{
    // Only a null payload gets the default; a non-null empty one sends the eight-byte header
    // alone. Without an address the family is 0 and the IPv4 form is built.
    const QByteArray data = payload.isNull() ? PingPacket::defaultPayload(m_nextSequenceNumber) : payload;
    // The ICMPv6 checksum covers a pseudo-header of addresses, which this code does not build, so
    // the field is left 0.
    if (hostAddressFamily() == AF_INET6)
        return pingPacketWithType(PingPacket::kEchoRequestV6, data, false);
    return pingPacketWithType(PingPacket::kEchoRequestV4, data, true);
}

QByteArray STSimplePing::pingPacketWithType(quint8 type, const QByteArray &payload, bool requiresChecksum) const
{
    return PingPacket::pingPacketWithType(type, payload, requiresChecksum, m_identifier, m_nextSequenceNumber);
}

PingPacket::Expected STSimplePing::expected() const
{
    return PingPacket::Expected{m_identifier, m_nextSequenceNumber, m_nextSequenceNumberHasWrapped};
}

std::optional<PingPacket::Reply> STSimplePing::validatePingResponsePacket(const QByteArray &packet,
                                                                         int timeToLive) const
{
    // The datagram socket delivers the ICMP message alone, so no IP header is expected; without an
    // address every packet counts as unexpected.
    switch (hostAddressFamily()) {
    case AF_INET:
        return PingPacket::validateIPv4(packet, false, timeToLive, expected());
    case AF_INET6:
        return PingPacket::validateIPv6(packet, expected());
    default:
        return std::nullopt;
    }
}

void STSimplePing::readData()
{
    QByteArray buffer(kMaximumDatagram, Qt::Uninitialized);
    alignas(cmsghdr) char control[256];
    iovec vector{buffer.data(), size_t(buffer.size())};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t received = ::recvmsg(m_socket, &message, 0);
    if (received < 0) {
        const int code = errno;
        // Nothing waiting or an interrupted call is not a failure; the notifier calls again when
        // data is there.
        if (code == EAGAIN || code == EWOULDBLOCK || code == EINTR)
            return;
        // A zero errno is still reported as a failure, as EPIPE.
        failWithError(systemError(code ? code : EPIPE));
        return;
    }
    if (received == 0) {
        failWithError(systemError(EPIPE));
        return;
    }
    buffer.truncate(received);

    int timeToLive = 0;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        // The time to live arrives under type IP_TTL; it stays 0 when no such message came.
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_TTL
            && header->cmsg_len >= CMSG_LEN(sizeof(int)))
            std::memcpy(&timeToLive, CMSG_DATA(header), sizeof timeToLive);
    }

    if (!m_delegate)
        return;
    if (const std::optional<PingPacket::Reply> reply = validatePingResponsePacket(buffer, timeToLive)) {
        // Seconds since the latest send: 12,500,000 ns gives 0.0125 s.
        const double elapsed = m_pingStartDate.isValid() ? double(m_pingStartDate.nsecsElapsed()) / 1e9 : 0.0;
        m_delegate->didReceivePingResponsePacket(this, reply->icmpMessage, reply->timeToLive, reply->sequenceNumber,
                                                 elapsed);
    } else {
        m_delegate->didReceiveUnexpectedPacket(this, buffer);
    }
}
