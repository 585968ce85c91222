#pragma once

#include <QtGlobal>

#include <deque>

// How fast pictures may be written on one connection, so that they take only
// what the link has left beside the sound. The measure is the connection's
// own round trip (a ping sent behind the media written before it): above its
// least value of the last seconds it shows how long the media waits in the
// link's queue. While that wait stays short and pictures were held back, the
// rate grows (fast at first); once it grows long, the rate falls, at most once per round trip
// so that a fall can take effect, and pictures pause for as long as the media
// waits, so that the link's queue drains. Times are milliseconds on one
// steady clock.
class RtcPicturePacer
{
public:
    static constexpr double kStartBytesPerSecond = 1000;
    static constexpr double kMinBytesPerSecond = 100;
    static constexpr double kMaxBytesPerSecond = 8 * 1024 * 1024;
    // The rate grows while the wait stays below the first, falls above the
    // second. A ping may find a piece being written before it: the second is
    // well above the time a piece takes at the slowest link that carries sound.
    static constexpr qint64 kShortWaitMs = 20;
    static constexpr qint64 kLongWaitMs = 60;
    static constexpr double kGrowth = 1.08;
    // A new connection finds its rate faster: until the rate first falls, it
    // doubles per measure while the link's queue is empty.
    static constexpr double kFastGrowth = 2;
    static constexpr qint64 kEmptyWaitMs = 10;
    static constexpr double kFall = 0.7;
    // How long the least round trip is remembered.
    static constexpr qint64 kBaseWindowMs = 10000;
    // A piece takes about this long of the rate, within these bounds.
    static constexpr qint64 kPieceMs = 100;
    static constexpr int kMinPieceBytes = 128;
    static constexpr int kMaxPieceBytes = 16 * 1024;

    void noteRoundTrip(qint64 roundTripMs, qint64 nowMs);
    // A picture piece waited for the pacer.
    void noteHeldBack() { m_heldBack = true; }

    bool mayWrite(qint64 nowMs);
    void wrote(qsizetype bytes, qint64 nowMs);
    // How long until the next piece may go.
    qint64 msUntilAllowed(qint64 nowMs);

    double bytesPerSecond() const { return m_rate; }
    int pieceBytes() const;
    // How long media now waits in the link, as last measured.
    qint64 waitMs() const { return m_waitMs; }

private:
    void refill(qint64 nowMs);

    double m_rate = kStartBytesPerSecond;
    // Bytes the pacer may still write now; below zero after a piece larger
    // than what had built up.
    double m_allowance = 0;
    qint64 m_refilledAtMs = -1;
    bool m_heldBack = false;
    qint64 m_waitMs = 0;
    qint64 m_noFallBeforeMs = 0;
    bool m_fell = false;
    struct Sample
    {
        qint64 atMs;
        qint64 roundTripMs;
    };
    std::deque<Sample> m_roundTrips; // rising round trips; the front is the least
};
