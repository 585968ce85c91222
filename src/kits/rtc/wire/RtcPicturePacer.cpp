#include "kits/rtc/wire/RtcPicturePacer.h"

#include <algorithm>

void RtcPicturePacer::noteRoundTrip(qint64 roundTripMs, qint64 nowMs)
{
    // A monotonic queue keeps the window's least round trip at the front.
    while (!m_roundTrips.empty() && m_roundTrips.back().roundTripMs >= roundTripMs)
        m_roundTrips.pop_back();
    m_roundTrips.push_back({nowMs, roundTripMs});
    while (nowMs - m_roundTrips.front().atMs > kBaseWindowMs)
        m_roundTrips.pop_front();
    m_waitMs = roundTripMs - m_roundTrips.front().roundTripMs;

    if (m_waitMs > kLongWaitMs) {
        if (nowMs >= m_noFallBeforeMs) {
            m_rate = std::max(kMinBytesPerSecond, m_rate * kFall);
            m_noFallBeforeMs = nowMs + roundTripMs;
            m_fell = true;
            refill(nowMs);
            m_allowance = std::min(m_allowance, -double(m_waitMs) * m_rate / 1000.0);
        }
    } else if (m_waitMs < kShortWaitMs && m_heldBack) {
        const bool fast = !m_fell && m_waitMs <= kEmptyWaitMs;
        m_rate = std::min(kMaxBytesPerSecond, m_rate * (fast ? kFastGrowth : kGrowth));
    }
    m_heldBack = false;
}

void RtcPicturePacer::refill(qint64 nowMs)
{
    if (m_refilledAtMs >= 0 && nowMs > m_refilledAtMs) {
        m_allowance += double(nowMs - m_refilledAtMs) * m_rate / 1000.0;
        m_allowance = std::min(m_allowance, double(pieceBytes()));
    }
    m_refilledAtMs = std::max(m_refilledAtMs, nowMs);
}

bool RtcPicturePacer::mayWrite(qint64 nowMs)
{
    refill(nowMs);
    return m_allowance >= 0;
}

void RtcPicturePacer::wrote(qsizetype bytes, qint64 nowMs)
{
    refill(nowMs);
    m_allowance -= double(bytes);
}

qint64 RtcPicturePacer::msUntilAllowed(qint64 nowMs)
{
    refill(nowMs);
    return m_allowance >= 0 ? 0 : qint64(-m_allowance * 1000.0 / m_rate) + 1;
}

int RtcPicturePacer::pieceBytes() const
{
    return std::clamp(int(m_rate * kPieceMs / 1000), kMinPieceBytes, kMaxPieceBytes);
}
