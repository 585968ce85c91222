/*
 * Tests the ICMP echo packet builder and validator, the text and statistics STDPingItem produces,
 * the STDPingServices run sequence, and two STSimplePing helpers. Packet tests build requests and
 * replies with PingPacket itself, check fields at fixed byte offsets, then feed the replies to
 * validateIPv4 both bare and behind a hand-built IPv4 header. Run tests pass a FakePinger and
 * FakeTimers to STDPingServices through its factories, so every delegate callback happens
 * synchronously inside start or sendPacket, and time moves only when a test calls fireNow. The
 * fixture records each callback's status, optional list and item, so whole status sequences can be
 * compared.
 */
#include "devicetest/ping/PingPacket.h"
#include "devicetest/ping/STDPingItem.h"
#include "devicetest/ping/STDPingServices.h"
#include "devicetest/ping/STSimplePing.h"

#include <QHostAddress>
#include <QtEndian>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <net/if.h>

#include <cstring>

namespace {

// Identifier put in every built packet and expected by the validator; kId + 1 serves as a foreign
// identifier.
constexpr quint16 kId = 0x1234;

TEST(PingPacket, RequestsCarryTheBottlesPayloadAndAChecksumThatVerifies)
{
    struct Case
    {
        quint16 sequence;
        int bottles;
    };
    // Sequences 0 and 100 both expect 99 while 7 expects 92, so the count falls from 99 with the
    // sequence and repeats every 100.
    for (const Case c : {Case{0, 99}, Case{7, 92}, Case{100, 99}}) {
        SCOPED_TRACE(c.sequence);
        const QByteArray payload = PingPacket::defaultPayload(c.sequence);
        ASSERT_EQ(payload.size(), 56);
        // The number is padded to 28 characters and the fixed text is 28 characters, together the
        // asserted 56.
        EXPECT_EQ(payload, QString::number(c.bottles).rightJustified(28).toLatin1() + " bottles of beer on the wall");

        const QByteArray packet = PingPacket::pingPacketWithType(PingPacket::kEchoRequestV4, payload, true, kId,
                                                                 c.sequence);
        // An 8-byte ICMP header plus the 56-byte payload gives 64.
        ASSERT_EQ(packet.size(), 64);
        // Type 8 with code 0 is an IPv4 echo request; identifier and sequence follow at offsets 4
        // and 6 in big-endian order.
        EXPECT_EQ(quint8(packet[0]), 8);
        EXPECT_EQ(quint8(packet[1]), 0);
        EXPECT_EQ(qFromBigEndian<quint16>(packet.constData() + 4), kId);
        EXPECT_EQ(qFromBigEndian<quint16>(packet.constData() + 6), c.sequence);
        // Summing a packet together with its own correct one's-complement checksum yields zero,
        // which is how the stored checksum is verified.
        EXPECT_EQ(PingPacket::checksum(packet), 0) << "a packet with its checksum sums to zero";
    }
    // An odd length adds the last byte alone; a known sum from RFC 1071's example.
    const QByteArray rfcExample = QByteArray::fromHex("0001f203f4f5f6f7");
    quint16 sum = PingPacket::checksum(rfcExample);
    // The sum's bytes are read big-endian, so the returned value is laid out in network byte order
    // in memory.
    EXPECT_EQ(qFromBigEndian<quint16>(&sum), quint16(~0xddf2));
    // A single byte takes only the odd-length path; here the result is compared as returned,
    // without a big-endian read.
    EXPECT_EQ(PingPacket::checksum(QByteArray::fromHex("01")), quint16(~1));
    // IPv6 leaves the checksum to the system.
    const QByteArray v6 = PingPacket::pingPacketWithType(PingPacket::kEchoRequestV6, "x", false, kId, 1);
    EXPECT_EQ(quint8(v6[0]), 128);
    // With the checksum flag false, bytes 2 and 3 keep their zero.
    EXPECT_EQ(v6.mid(2, 2), QByteArray(2, '\0'));
}

// Builds an echo message without a checksum, sets the code byte, then sums the finished packet and
// stores the result at offset 2, so the code change is covered and the message verifies.
QByteArray reply(quint16 sequence, quint16 identifier = kId, quint8 type = 0, quint8 code = 0)
{
    QByteArray packet = PingPacket::pingPacketWithType(type, PingPacket::defaultPayload(sequence), false, identifier,
                                                       sequence);
    packet[1] = char(code);
    const quint16 sum = PingPacket::checksum(packet);
    std::memcpy(packet.data() + 2, &sum, sizeof sum);
    return packet;
}

// Minimal 20-byte IPv4 header: 0x45 means version 4 and five 32-bit words; byte 8 is the time to
// live (57), byte 9 the protocol (1 for ICMP); all else stays zero.
QByteArray withIpHeader(const QByteArray &icmp, quint8 versionAndLength = 0x45, quint8 protocol = 1)
{
    QByteArray header(20, '\0');
    header[0] = char(versionAndLength);
    header[8] = char(57);
    header[9] = char(protocol);
    return header + icmp;
}

TEST(PingPacket, RepliesAreCheckedFieldByFieldInBothForms)
{
    QByteArray badChecksum = reply(2);
    // Flipping one bit of the stored checksum makes the sum non-zero.
    badChecksum[2] = char(badChecksum[2] ^ 0x40);
    struct Case
    {
        const char *name;
        QByteArray icmp;
        PingPacket::Expected expected;
        bool valid;
    };
    // Sequence 10 is the boundary here, so a reply numbered 10 counts as not yet sent.
    const PingPacket::Expected ordinary{kId, 10, false};
    // After the wrap the boundary is 4: 65530 is 4 + 65536 - 65530 = 10 behind and accepted, 65000
    // is 540 behind and rejected.
    const QList<Case> cases = {
        {"good", reply(2), ordinary, true},
        {"wrong checksum", badChecksum, ordinary, false},
        {"foreign identifier", reply(2, kId + 1), ordinary, false},
        {"a request, not a reply", reply(2, kId, 8), ordinary, false},
        {"non-zero code", reply(2, kId, 0, 1), ordinary, false},
        {"not yet sent", reply(10), ordinary, false},
        {"too short", reply(2).left(7), ordinary, false},
        {"after the wrap, 10 behind", reply(65530), {kId, 4, true}, true},
        {"after the wrap, too far behind", reply(65000), {kId, 4, true}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A bare ICMP message carries no TTL, so 64 is passed in; the whole datagram passes 0 and
        // the TTL must come from header byte 8.
        const auto alone = PingPacket::validateIPv4(c.icmp, false, 64, c.expected);
        EXPECT_EQ(alone.has_value(), c.valid);
        const auto whole = PingPacket::validateIPv4(withIpHeader(c.icmp), true, 0, c.expected);
        EXPECT_EQ(whole.has_value(), c.valid);
        // Both results are checked before dereferencing, so an unexpected failure reports a
        // mismatch instead of crashing.
        if (c.valid && alone && whole) {
            EXPECT_EQ(alone->timeToLive, 64);
            EXPECT_EQ(whole->timeToLive, 57) << "read from the IP header";
            EXPECT_EQ(whole->icmpMessage, c.icmp) << "the IP header is removed";
            EXPECT_EQ(alone->sequenceNumber, qFromBigEndian<quint16>(c.icmp.constData() + 6));
        }
    }

    // Only the whole datagram has an IP header to get wrong.
    const QByteArray good = reply(2);
    struct HeaderCase
    {
        const char *name;
        QByteArray datagram;
    };
    // 0x65 puts version 6 in the header, 17 is not ICMP, and 27 bytes is one short of a 20-byte
    // header plus an 8-byte ICMP header.
    const QList<HeaderCase> headerCases = {
        {"header length past the end", withIpHeader(good, 0x4f)},
        {"version 6 in an IPv4 header", withIpHeader(good, 0x65)},
        {"not ICMP", withIpHeader(good, 0x45, 17)},
        {"shorter than a header and an ICMP header", withIpHeader(good).left(27)},
    };
    for (const HeaderCase &c : headerCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PingPacket::validateIPv4(c.datagram, true, 0, ordinary));
    }
    // A longer header is skipped whole.
    const QByteArray optionsHeader = withIpHeader(QByteArray(4, '\0') + good, 0x46);
    const auto skipped = PingPacket::icmpHeaderOffsetInIPv4Packet(optionsHeader);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->icmpOffset, 24);

    // IPv6 validation takes the bare ICMPv6 message: type 129 is the echo reply, type 0 is
    // rejected, 7 bytes is shorter than the header, and with no header to read the TTL is 0.
    EXPECT_TRUE(PingPacket::validateIPv6(reply(2, kId, 129), ordinary));
    EXPECT_FALSE(PingPacket::validateIPv6(reply(2, kId, 0), ordinary));
    EXPECT_FALSE(PingPacket::validateIPv6(reply(2, kId, 129).left(7), ordinary));
    EXPECT_EQ(PingPacket::validateIPv6(reply(2, kId, 129), ordinary)->timeToLive, 0);
}

// Gives each item the host name the statistics header prints.
STDPingItem item(STDPingItem::Status status)
{
    STDPingItem result;
    result.status = status;
    result.originalAddress = QStringLiteral("example.org");
    return result;
}

TEST(STDPingItem, StatisticsCountRequestsAndDropATrailingPointZero)
{
    using S = STDPingItem;
    struct Case
    {
        QList<S::Status> statuses;
        const char *text;
    };
    // Finished and Error items are not counted as requests: 3 of 4 received is 25%, 2 of 3 is
    // 33.3%, and whole percentages drop ".0". With no items the name is empty, leaving two spaces.
    const QList<Case> cases = {
        {{S::DidReceivePacket, S::DidReceivePacket, S::DidTimeout, S::DidReceivePacket, S::Finished},
         "--- example.org ping statistics ---\n4 packets transmitted, 3 packets received, 25% packet loss\n"},
        {{S::DidReceivePacket, S::DidReceivePacket, S::DidReceivePacket, S::DidReceivePacket},
         "--- example.org ping statistics ---\n4 packets transmitted, 4 packets received, 0% packet loss\n"},
        {{S::DidReceivePacket, S::DidTimeout, S::DidReceivePacket, S::Error, S::Finished},
         "--- example.org ping statistics ---\n3 packets transmitted, 2 packets received, 33.3% packet loss\n"},
        {{}, "---  ping statistics ---\n0 packets transmitted, 0 packets received, 0% packet loss\n"},
    };
    for (const Case &c : cases) {
        QList<STDPingItem> items;
        for (const S::Status status : c.statuses)
            items.append(item(status));
        EXPECT_EQ(STDPingItem::statisticsWithPingItems(items).toStdString(), c.text);
    }

    STDPingItem received = item(S::DidReceivePacket);
    received.IPAddress = QStringLiteral("93.184.216.34");
    received.dateBytesLength = 64;
    received.ICMPSequence = 3;
    received.timeToLive = 56;
    received.timeMilliseconds = 12.34567;
    // The time is printed to three decimals, so 12.34567 becomes 12.346.
    EXPECT_EQ(received.description(), "64 bytes from 93.184.216.34: icmp_seq=3 ttl=56 time=12.346 ms");
    STDPingItem start = item(S::DidStart);
    start.IPAddress = QStringLiteral("93.184.216.34");
    start.dateBytesLength = 56;
    EXPECT_EQ(start.description(), "PING example.org (93.184.216.34): 56 data bytes");
    EXPECT_EQ(item(S::DidTimeout).description(), "Request timeout for icmp_seq 0");
    EXPECT_EQ(item(S::Error).description(), "Can not ping to example.org");
}

// A pinger that answers at once as the test says, without a network.
class FakePinger : public STSimplePing
{
public:
    // Reply answers at once, FailToSend reports a failed send, Silent sends with no answer so the
    // time-out must fire, and Unexpected answers with a foreign identifier.
    enum class Outcome { Reply, FailToSend, Silent, Unexpected };

    using STSimplePing::STSimplePing;
    Outcome outcome = Outcome::Reply;
    bool resolves = true;
    // Counters the tests use to see that a timed-out request restarts the pinger before sending
    // again.
    int starts = 0;
    int sends = 0;

    // An unresolvable host reports a lookup failure and sets no address, so no start callback
    // follows.
    void start() override
    {
        ++starts;
        if (!resolves) {
            failWithError({PingError::Domain::Network, PingError::kLookupFailed, QStringLiteral("no such host")});
            return;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(0x0a000001);
        setHostAddress(QByteArray(reinterpret_cast<const char *>(&address), sizeof address), "10.0.0.1");
        delegate()->didStartWithAddress(this, hostAddress());
    }
    // Clearing the address is how a test sees that the run stopped the pinger.
    void stop() override { setHostAddress(QByteArray(), QString()); }
    // The sequence is read before any callback so each callback sees the number being sent, then
    // advanced on every path so the next send uses the next one; any answer is delivered inside
    // this call.
    void sendPacket(const QByteArray &packet) override
    {
        ++sends;
        const quint16 sequence = nextSequenceNumber();
        if (outcome == Outcome::FailToSend) {
            delegate()->didFailToSendPacket(this, packet, sequence, {PingError::Domain::System, ENOBUFS, {}});
            advanceSequenceNumber();
            return;
        }
        delegate()->didSendPacket(this, packet, sequence);
        advanceSequenceNumber();
        if (outcome == Outcome::Reply)
            delegate()->didReceivePingResponsePacket(this, reply(sequence), 64, sequence, 0.0015);
        else if (outcome == Outcome::Unexpected)
            delegate()->didReceiveUnexpectedPacket(this, reply(sequence, kId + 1));
    }
};

// Records the delay and action instead of scheduling, so a test decides when time passes; delayMs
// stays -1 until started.
class FakeTimer : public PingTimer
{
public:
    int delayMs = -1;
    bool running = false;
    std::function<void()> fire;
    void start(int delay, std::function<void()> action) override
    {
        delayMs = delay;
        running = true;
        fire = std::move(action);
    }
    void stop() override { running = false; }
    // Marks the timer stopped and calls a copy of the action, because the action may restart this
    // timer, which would replace fire while it runs.
    void fireNow()
    {
        ASSERT_TRUE(running);
        running = false;
        const auto action = fire;
        action();
    }
};

class PingRun : public testing::Test
{
protected:
    // The first timer the run asks for becomes timeout and the next reping, so the tests depend on
    // STDPingServices creating its time-out timer first. pinger is usable before startPing, so the
    // factories run while run is built.
    PingRun()
        : run(
              QStringLiteral("example.org"),
              [this](const QString &host) {
                  auto fake = std::make_unique<FakePinger>(host);
                  pinger = fake.get();
                  return fake;
              },
              [this]() -> std::unique_ptr<PingTimer> {
                  auto timer = std::make_unique<FakeTimer>();
                  (timeout ? reping : timeout) = timer.get();
                  return timer;
              })
    {
        run.setCallbackHandler([this](const STDPingItem &item, const std::optional<QList<STDPingItem>> &items) {
            statuses.append(item.status);
            lists.append(items);
            reported.append(item);
        });
    }

    // These are declared before run so their null initializers run first; declared after it, they
    // would erase the pointers the factories set during run's construction.
    FakePinger *pinger = nullptr;
    FakeTimer *timeout = nullptr;
    FakeTimer *reping = nullptr;
    STDPingServices run;
    QList<qint64> statuses;
    QList<std::optional<QList<STDPingItem>>> lists;
    QList<STDPingItem> reported;
};

TEST_F(PingRun, AnUnresolvableHostGivesStatus5Then6AndNoStart)
{
    pinger->resolves = false;
    run.startPing();
    // 5 reports the failed start and 6 ends the run; no start result comes first.
    EXPECT_EQ(statuses, (QList<qint64>{5, 6}));
    EXPECT_TRUE(lists.at(1).has_value());
    EXPECT_EQ(reported.at(1).IPAddress, "example.org") << "the host name stands in for the address";
    EXPECT_EQ(reported.at(1).errorText, "no such host");
    EXPECT_FALSE(timeout->running);
    EXPECT_FALSE(reping->running);
    EXPECT_FALSE(run.isRunning());
}

TEST_F(PingRun, AFullRunGivesTheStartThenAHundredResultsThenTheEnd)
{
    run.startPing();
    // Each firing sends the next request, which the fake answers at once; the loop ends when no
    // further request is scheduled.
    while (reping->running) {
        EXPECT_EQ(reping->delayMs, 1000);
        reping->fireNow();
    }
    // 102 is the start result, 100 replies and the end result.
    ASSERT_EQ(statuses.size(), 102);
    EXPECT_EQ(statuses.first(), 0);
    EXPECT_FALSE(lists.first().has_value()) << "the start result comes without the list";
    EXPECT_EQ(reported.first().description(), "PING example.org (10.0.0.1): 56 data bytes");
    EXPECT_EQ(statuses.mid(1, 100), QList<qint64>(100, 2));
    EXPECT_EQ(statuses.last(), 6);
    EXPECT_EQ(pinger->sends, 100);
    EXPECT_EQ(reported.at(100).ICMPSequence, 99);
    EXPECT_EQ(reported.at(100).dateBytesLength, 64u);
    // The final list holds the replies and the end item but not the start item.
    EXPECT_EQ(lists.last()->size(), 101) << "100 replies and the end";
    EXPECT_EQ(STDPingItem::statisticsWithPingItems(*lists.last()),
              "--- example.org ping statistics ---\n100 packets transmitted, 100 packets received, 0% packet loss\n");
}

TEST_F(PingRun, ATimeOutGivesStatus4AndTheNextRequestASecondLater)
{
    pinger->outcome = FakePinger::Outcome::Silent;
    run.startPing();
    ASSERT_TRUE(timeout->running);
    EXPECT_EQ(timeout->delayMs, 500);
    // The 500 ms time-out fires for the silent request: status 4, and the pinger is stopped.
    timeout->fireNow();
    EXPECT_EQ(statuses, (QList<qint64>{0, 4}));
    EXPECT_TRUE(pinger->hostAddress().isEmpty()) << "the pinger stops";
    ASSERT_TRUE(reping->running);
    EXPECT_EQ(reping->delayMs, 1000);
    // Re-pinging starts the pinger again and sends, yet reports no second start.
    reping->fireNow();
    EXPECT_EQ(pinger->starts, 2);
    EXPECT_EQ(pinger->sends, 2);
    EXPECT_EQ(statuses, (QList<qint64>{0, 4})) << "the start result comes once";

    // An unexpected packet is the request's one result, too.
    pinger->outcome = FakePinger::Outcome::Unexpected;
    // This fires the time-out of the second request; the following send gets an unexpected packet,
    // status 3, which also cancels its time-out.
    timeout->fireNow();
    reping->fireNow();
    EXPECT_EQ(statuses, (QList<qint64>{0, 4, 4, 3}));
    EXPECT_FALSE(timeout->running);
}

TEST_F(PingRun, AFailedSendIsTheRequestsOnlyResult)
{
    pinger->outcome = FakePinger::Outcome::FailToSend;
    run.startPing();
    // Status 1 is the failed send, and the description names the sequence it used.
    EXPECT_EQ(statuses, (QList<qint64>{0, 1}));
    EXPECT_EQ(reported.at(1).description(), "Fail to send packet to 10.0.0.1: icmp_seq=0");
    EXPECT_FALSE(timeout->running) << "no time-out waits for a request that was never sent";
    ASSERT_TRUE(reping->running);
    reping->fireNow();
    EXPECT_EQ(statuses, (QList<qint64>{0, 1, 1}));
    EXPECT_EQ(reported.last().ICMPSequence, 1);

    // Cancelling ends the run at once, with no request left to come.
    run.cancel();
    EXPECT_EQ(statuses.last(), 6);
    EXPECT_FALSE(reping->running);
    run.cancel();
    EXPECT_EQ(statuses.count(6), 1);
}

} // namespace

// Inputs cover zero and values whose low or high 16 bits are all zeros or all ones.
TEST(STSimplePing, TheIdentifierIsNeverZero)
{
    for (const quint32 random : {0u, 1u, 0xFFFEu, 0xFFFFu, 0x10000u, 0xFFFF0000u, 0xFFFFFFFFu})
        EXPECT_NE(STSimplePing::identifierFrom(random), 0) << random;
}

// An interface name becomes its index, a number is used as it stands, and no scope or an unknown
// name leaves 0.
TEST(STSimplePing, AnIPv6ScopeNamesItsInterfaceByIndexOrName)
{
    const quint32 loopback = if_nametoindex("lo");
    ASSERT_NE(loopback, 0u);
    struct Case
    {
        const char *address;
        quint32 scope;
    };
    for (const Case c : {Case{"fe80::1%lo", loopback}, Case{"fe80::1%1", 1}, Case{"fe80::1", 0},
                         Case{"fe80::1%no-such-interface", 0}}) {
        SCOPED_TRACE(c.address);
        const QByteArray address = STSimplePing::socketAddress(QHostAddress(QString::fromLatin1(c.address)));
        ASSERT_EQ(address.size(), qsizetype(sizeof(sockaddr_in6)));
        sockaddr_in6 ipv6{};
        std::memcpy(&ipv6, address.constData(), sizeof ipv6);
        EXPECT_EQ(ipv6.sin6_family, AF_INET6);
        EXPECT_EQ(ipv6.sin6_scope_id, c.scope);
    }
}
