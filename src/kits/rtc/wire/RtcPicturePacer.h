#pragma once

#include <QtGlobal>

#include <deque>

// How fast media may be written on one connection, so that pictures take only
// what the link has left beside the sound. Everything written counts against
// the rate; only pictures wait for it. The measure is the far side's receive
// reports (RtcMediaWriter): how long a stamp took to arrive, above the least of
// the last seconds, is how long media waits in the link on the way there (less
// what the far side says it was late to read it: a busy receiver is no full
// link), and the bytes the far side got between reports are what the link
// delivered. What is written besides pictures (sound above all) does not wait
// for the rate, so the pacer keeps apart what the link delivered beside it: on
// a slow link the sound may take most of it. Once the wait grows long, the
// pictures' share falls at once below what the link delivered beside the rest,
// far enough for the link's queue to drain within a second, and pictures pause
// for as long as the media waits (up to a second). While stamps go unanswered,
// pictures wait too: the link may have just dropped. While the wait stays short
// and pictures were held back, the rate grows: slowly up to the link's rate as
// last measured, fast (as on a new connection) beyond it while the wait stays
// at its least, a step a report, never far beyond what the link delivers beside
// the rest. The rate always leaves pictures some room beside the rest. Times
// are milliseconds on one steady clock.
class RtcPicturePacer
{
public:
    static constexpr double kStartBytesPerSecond = 1000;
    static constexpr double kMinBytesPerSecond = 100;
    static constexpr double kMaxBytesPerSecond = 8 * 1024 * 1024;
    // The rate grows while the wait stays below the first, falls above the
    // second. A stamp may find a piece being written before it: the second is
    // well above the time a piece takes at the slowest link that carries sound.
    static constexpr qint64 kShortWaitMs = 20;
    static constexpr qint64 kLongWaitMs = 60;
    // Growth per kGrowthStepMs since the last report.
    static constexpr double kGrowth = 1.04;
    static constexpr qint64 kGrowthStepMs = 100;
    // Away from the link's rate when the rate last fell (by more than
    // kProbeAbove either way), or before the first fall, the rate grows
    // faster while the wait stays this short, a step a report at most. It
    // leaves pictures at most kBeyondDelivered times what the link delivered
    // beside the rest.
    static constexpr double kFastGrowth = 1.25;
    static constexpr double kProbeAbove = 1.5;
    static constexpr double kBeyondDelivered = 2.5;
    static constexpr qint64 kEmptyWaitMs = 10;
    // A fall leaves pictures this share of what the link delivered beside
    // the rest, less what drains the media waiting in the link within a
    // second; the rate stays at least the least share of what it delivered.
    static constexpr double kFall = 0.8;
    static constexpr double kLeastFall = 0.3;
    // What the link delivered tells its rate only while the sender wrote at
    // least this share of what its rate allowed between the two stamps;
    // otherwise (pictures held back, or none to send) the fall starts from
    // the rate itself.
    static constexpr double kBusyShare = 0.25;
    // What the link delivered is measured over at least this long.
    static constexpr qint64 kDeliveryMeasureMs = 500;
    // After a fall, the next waits at least this long past the wait it found
    // (at most a second), for the fall to take effect.
    static constexpr qint64 kSettleMs = 200;
    // While a stamp goes unanswered this long beyond the least round trip
    // and the last report's wait on its way back, the link is taken to be
    // blocked and pictures wait. (A queue on the far side's own uplink holds
    // its reports, not the link towards it.)
    static constexpr qint64 kUnansweredMs = 200;
    static constexpr qsizetype kMaxUnanswered = 100;
    // How long the least wait is remembered.
    static constexpr qint64 kBaseWindowMs = 10000;
    // Stamps take at most this share of the rate, and go at most every
    // kGrowthStepMs; yet at least every kMaxStampIntervalMs, for the rate
    // grows a step a report: at the least rate's share, stamps seconds apart
    // would take a minute to find a link that is free again.
    static constexpr double kStampShare = 0.03;
    static constexpr qint64 kMaxStampIntervalMs = 1000;
    // A piece takes about this long of the rate, within these bounds.
    static constexpr qint64 kPieceMs = 100;
    static constexpr int kMinPieceBytes = 128;
    static constexpr int kMaxPieceBytes = 8 * 1024;

    // A receive report: when the far side got a stamp sent at stampMs (on its
    // own clock, so only differences count), how many bytes it had got then
    // in all, and how long the stamp may have waited for the far side's own
    // loop before it was read.
    struct Report
    {
        qint64 stampMs = 0;
        qint64 arrivedMs = 0;
        qint64 bytesGot = 0;
        qint64 readLateMs = 0;
    };
    void noteReport(const Report &report, qint64 nowMs);
    // A stamp went out with this time.
    void noteStamp(qint64 stampMs);
    // A picture piece waited for the pacer.
    void noteHeldBack() { m_heldBack = true; }

    bool mayWrite(qint64 nowMs);
    // Any message written, pictures or not.
    void wrote(qsizetype bytes, bool picture, qint64 nowMs);
    // How long until the next piece may go.
    qint64 msUntilAllowed(qint64 nowMs);

    double bytesPerSecond() const { return m_rate; }
    int pieceBytes() const;
    // How long after a stamp of stampBytes the next may go.
    qint64 stampIntervalMs(qsizetype stampBytes) const;
    // How long media now waits in the link, as last measured.
    qint64 waitMs() const { return m_waitMs; }
    // How long media is known to wait in the link now: as the last report
    // measured, less the time since. (An unanswered stamp only holds
    // pictures: the far side's own delays look alike.)
    qint64 linkWaitMs(qint64 nowMs) const;
    // What the link delivered when the rate last fell; 0 before.
    double linkBytesPerSecond() const { return m_linkRate; }
    // The least round trip of a stamp and its report, of all so far; long
    // until the first report.
    qint64 leastRoundTripMs() const { return m_leastRoundTripMs; }

private:
    void refill(qint64 nowMs);
    bool unansweredTooLong(qint64 nowMs) const;
    // A stamp as it went out, after this many bytes written in all (-1 when
    // unknown), of them this many of pictures.
    struct Sent
    {
        qint64 stampMs = 0;
        qint64 bytesWritten = -1;
        qint64 pictureBytesWritten = 0;
    };
    struct Delivery
    {
        double bytesPerSecond = 0; // 0 when unknown
        bool linkWasTheLimit = false;
        // Written over the same stamps, all but pictures (0 when unknown).
        double unpacedBytesPerSecond = 0;
    };
    // What the far side got over the last measure.
    Delivery delivered(const Report &report, const Sent &sent);

    double m_rate = kStartBytesPerSecond;
    double m_linkRate = 0;
    // Bytes the pacer may still write now; below zero after more than what
    // had built up.
    double m_allowance = 0;
    qint64 m_refilledAtMs = -1;
    bool m_heldBack = false;
    qint64 m_waitMs = 0;
    qint64 m_noFallBeforeMs = 0;
    qint64 m_reportedAtMs = -1;
    struct Sample
    {
        qint64 atMs;
        qint64 oneWayMs;
    };
    std::deque<Sample> m_oneWays; // rising; the front is the least
    struct Answered
    {
        Report report;
        Sent sent;
    };
    std::deque<Answered> m_reports; // of the last seconds, oldest first
    std::deque<Sent> m_unanswered; // oldest first
    qint64 m_bytesWritten = 0;
    qint64 m_pictureBytesWritten = 0;
    qint64 m_leastRoundTripMs = kBaseWindowMs; // until the first report
    // How long the last report waited on its way back, above the least.
    qint64 m_backWaitMs = 0;
};
