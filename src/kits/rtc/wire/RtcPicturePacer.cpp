#include "kits/rtc/wire/RtcPicturePacer.h"

#include <algorithm>
#include <cmath>

void RtcPicturePacer::noteReport(const Report &report, qint64 nowMs)
{
    // A monotonic queue keeps the window's least one-way time at the front;
    // the two clocks differ by a constant, which the difference cancels.
    const qint64 oneWayMs = report.arrivedMs - report.stampMs;
    while (!m_oneWays.empty() && m_oneWays.back().oneWayMs >= oneWayMs)
        m_oneWays.pop_back();
    m_oneWays.push_back({nowMs, oneWayMs});
    while (nowMs - m_oneWays.front().atMs > kBaseWindowMs)
        m_oneWays.pop_front();
    // The least comes from the stamps as they were read: a lateness the far
    // side overstates never makes later stamps look as if they waited.
    m_waitMs = std::max<qint64>(0, oneWayMs - report.readLateMs - m_oneWays.front().oneWayMs);
    const double growthSteps =
        m_reportedAtMs < 0 ? 1.0 : std::clamp(double(nowMs - m_reportedAtMs) / kGrowthStepMs, 0.0, 5.0);
    m_reportedAtMs = nowMs;
    Sent sent{report.stampMs, -1};
    while (!m_unanswered.empty() && m_unanswered.front().stampMs <= report.stampMs) {
        sent = m_unanswered.front();
        m_unanswered.pop_front();
    }
    if (nowMs >= report.stampMs) {
        m_leastRoundTripMs = std::min(m_leastRoundTripMs, nowMs - report.stampMs);
        m_backWaitMs = std::max<qint64>(0, nowMs - report.stampMs - m_leastRoundTripMs - m_waitMs);
    }
    const Delivery delivery = delivered(report, sent);
    const double deliveredRate = delivery.bytesPerSecond;
    // What is written besides pictures does not wait for the rate: a fall
    // and the growth's ceiling are of the share beside it.
    const double unpaced = delivery.unpacedBytesPerSecond;

    if (m_waitMs > kLongWaitMs) {
        if (nowMs >= m_noFallBeforeMs) {
            const double measured = deliveredRate > 0 && delivery.linkWasTheLimit ? deliveredRate : m_rate;
            const double carried = std::min(unpaced, measured);
            const double drain = measured * double(m_waitMs) / 1000.0;
            const double pictures = (std::min(m_rate, measured) - carried) * kFall - drain;
            m_linkRate = measured;
            m_rate = std::max({kMinBytesPerSecond, kLeastFall * std::min(m_rate, measured), carried + pictures});
            const qint64 pauseMs = std::min<qint64>(m_waitMs, 1000);
            m_noFallBeforeMs = nowMs + pauseMs + kSettleMs;
            refill(nowMs);
            m_allowance = std::min(m_allowance, -double(pauseMs) * m_rate / 1000.0);
        }
    } else if (m_waitMs < kShortWaitMs) {
        const double ceiling = deliveredRate > 0
                                   ? unpaced + kBeyondDelivered * std::max(kMinBytesPerSecond, deliveredRate - unpaced)
                                   : kMaxBytesPerSecond;
        if (m_heldBack && m_rate < ceiling) {
            const bool nearLink = m_rate >= m_linkRate / kProbeAbove && m_rate <= m_linkRate * kProbeAbove;
            const bool fast = m_waitMs <= kEmptyWaitMs && !nearLink;
            // Fast growth is a step a report: the link answers each before
            // the rate goes further beyond it.
            const double growth = fast ? std::pow(kFastGrowth, std::min(growthSteps, 1.0)) : std::pow(kGrowth, growthSteps);
            m_rate = std::min({kMaxBytesPerSecond, ceiling, m_rate * growth});
        }
    }
    // Pictures keep some rate beside the rest, the start rate on a new
    // connection.
    m_rate = std::max(m_rate, unpaced + (m_linkRate > 0 ? kMinBytesPerSecond : kStartBytesPerSecond));
    m_heldBack = false;
}

RtcPicturePacer::Delivery RtcPicturePacer::delivered(const Report &report, const Sent &sent)
{
    while (!m_reports.empty() && report.arrivedMs - m_reports.front().report.arrivedMs > kBaseWindowMs)
        m_reports.pop_front();
    Delivery delivery;
    for (auto earlier = m_reports.rbegin(); earlier != m_reports.rend(); ++earlier) {
        const qint64 spanMs = report.arrivedMs - earlier->report.arrivedMs;
        if (spanMs >= kDeliveryMeasureMs) {
            delivery.bytesPerSecond = double(report.bytesGot - earlier->report.bytesGot) * 1000.0 / double(spanMs);
            const qint64 sentSpanMs = sent.stampMs - earlier->sent.stampMs;
            const double allowed = m_rate * double(sentSpanMs) / 1000.0;
            const bool known = sent.bytesWritten >= 0 && earlier->sent.bytesWritten >= 0;
            delivery.linkWasTheLimit = !known || double(sent.bytesWritten - earlier->sent.bytesWritten) >= kBusyShare * allowed;
            if (known && sentSpanMs > 0) {
                const qint64 unpacedBytes = sent.bytesWritten - sent.pictureBytesWritten
                                            - (earlier->sent.bytesWritten - earlier->sent.pictureBytesWritten);
                delivery.unpacedBytesPerSecond = double(unpacedBytes) * 1000.0 / double(sentSpanMs);
            }
            break;
        }
    }
    m_reports.push_back({report, sent});
    return delivery;
}

void RtcPicturePacer::refill(qint64 nowMs)
{
    if (m_refilledAtMs >= 0 && nowMs > m_refilledAtMs) {
        m_allowance += double(nowMs - m_refilledAtMs) * m_rate / 1000.0;
        m_allowance = std::min(m_allowance, double(pieceBytes()));
    }
    m_refilledAtMs = std::max(m_refilledAtMs, nowMs);
}

void RtcPicturePacer::noteStamp(qint64 stampMs)
{
    m_unanswered.push_back({stampMs, m_bytesWritten, m_pictureBytesWritten});
    while (m_unanswered.size() > kMaxUnanswered)
        m_unanswered.pop_front();
}

qint64 RtcPicturePacer::linkWaitMs(qint64 nowMs) const
{
    // What waited at the last report has since had time to drain.
    return m_reportedAtMs >= 0 ? std::max<qint64>(0, m_waitMs - (nowMs - m_reportedAtMs)) : 0;
}

bool RtcPicturePacer::unansweredTooLong(qint64 nowMs) const
{
    return !m_unanswered.empty() && nowMs - m_unanswered.front().stampMs > m_leastRoundTripMs + m_backWaitMs + kUnansweredMs;
}

bool RtcPicturePacer::mayWrite(qint64 nowMs)
{
    refill(nowMs);
    return m_allowance >= 0 && !unansweredTooLong(nowMs);
}

void RtcPicturePacer::wrote(qsizetype bytes, bool picture, qint64 nowMs)
{
    refill(nowMs);
    m_bytesWritten += bytes;
    if (picture)
        m_pictureBytesWritten += bytes;
    // What the rate cannot carry (sound before the rate has caught up with
    // it) leaves at most a piece of debt; a pause after a fall stays.
    m_allowance = std::max(m_allowance - double(bytes), std::min(m_allowance, -double(pieceBytes())));
}

qint64 RtcPicturePacer::msUntilAllowed(qint64 nowMs)
{
    refill(nowMs);
    if (unansweredTooLong(nowMs))
        return kUnansweredMs; // or as soon as a report comes
    return m_allowance >= 0 ? 0 : qint64(-m_allowance * 1000.0 / m_rate) + 1;
}

qint64 RtcPicturePacer::stampIntervalMs(qsizetype stampBytes) const
{
    return std::clamp(qint64(double(stampBytes) * 1000.0 / (kStampShare * m_rate)), kGrowthStepMs, kMaxStampIntervalMs);
}

int RtcPicturePacer::pieceBytes() const
{
    return std::clamp(int(m_rate * kPieceMs / 1000), kMinPieceBytes, kMaxPieceBytes);
}
