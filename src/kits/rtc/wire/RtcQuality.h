#pragma once

#include <QList>

// Link quality 1 (excellent) to 6 (down) from measured round trips and losses,
// as the last-mile probe and the relay's quality reports grade them.
namespace RtcQuality {

// < 50, 100, 200, 400, 800 ms: 1 to 5; slower: 6.
int fromRoundTrip(int roundTripMs);
// No loss 1; up to 20 % 3; up to 40 % 5; more 6.
int fromLoss(double lossPercent);
// The worse of the two for a series of pings, of which the answered ones took
// the given round trips (median); none answered: 6.
int ofPings(const QList<int> &roundTripsMs, int sent);

} // namespace RtcQuality
