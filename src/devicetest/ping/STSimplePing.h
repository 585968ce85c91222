#pragma once

#include "devicetest/ping/PingError.h"
#include "devicetest/ping/PingPacket.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QHostAddress;
class QHostInfo;
class QSocketNotifier;
class STSimplePingDelegate;

// Pings one host: resolves its name off the main thread, opens an
// unprivileged ICMP datagram socket (the system must let our group use one:
// net.ipv4.ping_group_range), sends echo requests and checks the replies.
// Events reach the delegate on the thread that started the pinger.
class STSimplePing : public QObject
{
    Q_OBJECT

public:
    enum AddressStyle : qint64 { Any = 0, IPv4Only = 1, IPv6Only = 2 };

    explicit STSimplePing(const QString &hostName, QObject *parent = nullptr);
    ~STSimplePing() override;

    QString hostName() const { return m_hostName; }
    quint16 identifier() const { return m_identifier; }
    quint16 nextSequenceNumber() const { return m_nextSequenceNumber; }
    bool nextSequenceNumberHasWrapped() const { return m_nextSequenceNumberHasWrapped; }
    STSimplePingDelegate *delegate() const { return m_delegate; }
    // Held weakly: the delegate's owner clears it before the delegate goes.
    void setDelegate(STSimplePingDelegate *delegate) { m_delegate = delegate; }
    qint64 addressStyle() const { return m_addressStyle; }
    void setAddressStyle(qint64 style) { m_addressStyle = style; }
    // The chosen socket address (a sockaddr_in or sockaddr_in6), and as text.
    QByteArray hostAddress() const { return m_hostAddress; }
    QString IPAddress() const { return m_IPAddress; }
    // AF_INET, AF_INET6, or 0 without an address.
    int hostAddressFamily() const;

    // Resolves the host, then opens the socket. Ignored while resolving or
    // while an address is held.
    virtual void start();
    // Ends any resolution, closes the socket, forgets the address. The
    // sequence counter runs on.
    virtual void stop();
    // Sends the packet to the host, then advances the sequence counter.
    virtual void sendPacket(const QByteArray &packet);

    // A request for the current sequence number; a null payload gives the
    // default one.
    QByteArray packetWithPingData(const QByteArray &payload = QByteArray()) const;
    QByteArray pingPacketWithType(quint8 type, const QByteArray &payload, bool requiresChecksum) const;
    // Checks a reply as the socket reads it (the ICMP message alone).
    std::optional<PingPacket::Reply> validatePingResponsePacket(const QByteArray &packet, int timeToLive) const;

    // The echo identifier for a random number. Never 0: bound as the socket's
    // port, 0 would let the system pick an identifier of its own, and every
    // reply would then look foreign.
    static quint16 identifierFrom(quint32 random);
    // The socket address (sockaddr_in or sockaddr_in6) of an IP address.
    static QByteArray socketAddress(const QHostAddress &address);

protected:
    // For pingers that start from a known address (and for tests).
    void setHostAddress(const QByteArray &address, const QString &text);
    void advanceSequenceNumber();
    void failWithError(const PingError &error);

private:
    void hostResolved(const QHostInfo &info);
    void startWithHostAddress();
    void readData();
    PingPacket::Expected expected() const;

    QString m_hostName;
    quint16 m_identifier = 0;
    quint16 m_nextSequenceNumber = 0;
    bool m_nextSequenceNumberHasWrapped = false;
    STSimplePingDelegate *m_delegate = nullptr;
    qint64 m_addressStyle = Any;
    QByteArray m_hostAddress;
    QString m_IPAddress;
    int m_lookupId = -1;
    int m_socket = -1;
    QPointer<QSocketNotifier> m_notifier;
    QElapsedTimer m_pingStartDate;
};
