/*
 * Grades a link from 1 to 6 by round trip and by loss, and takes the worse grade for a series of
 * pings.
 */
#include "kits/rtc/wire/RtcQuality.h"

#include <algorithm>

namespace RtcQuality {

int fromRoundTrip(int roundTripMs)
{
    // Each limit passed adds one grade: 120 ms passes 50 and 100 but is under 200, giving 3.
    const int limits[] = {50, 100, 200, 400, 800};
    for (int i = 0; i < 5; ++i) {
        if (roundTripMs < limits[i])
            return i + 1;
    }
    return 6;
}

int fromLoss(double lossPercent)
{
    if (lossPercent <= 0)
        return 1;
    if (lossPercent <= 20)
        return 3;
    if (lossPercent <= 40)
        return 5;
    return 6;
}

int ofPings(const QList<int> &roundTripsMs, int sent)
{
    if (roundTripsMs.isEmpty() || sent <= 0)
        return 6;
    QList<int> sorted = roundTripsMs;
    std::sort(sorted.begin(), sorted.end());
    // For an even count this is the upper middle value: of four, the third smallest.
    const int median = sorted.at(sorted.size() / 2);
    // Answers are capped at the sent count, so loss never goes negative. With 10 sent and 8
    // answered, loss is 20 %, which is grade 3.
    const double loss = 100.0 * (sent - std::min<int>(sent, roundTripsMs.size())) / sent;
    return std::max(fromRoundTrip(median), fromLoss(loss));
}

} // namespace RtcQuality
