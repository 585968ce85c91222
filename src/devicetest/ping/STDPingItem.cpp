/*
 * Turns one result into a ping-style line chosen by its status, and a list of results into the
 * closing statistics of a run.
 */
#include "devicetest/ping/STDPingItem.h"

#include <algorithm>

QString STDPingItem::description() const
{
    switch (status) {
    case DidStart:
        return QStringLiteral("PING %1 (%2): %3 data bytes").arg(originalAddress, IPAddress).arg(dateBytesLength);
    case DidFailToSendPacket:
        return QStringLiteral("Fail to send packet to %1: icmp_seq=%2").arg(IPAddress).arg(ICMPSequence);
    case DidReceivePacket:
        // The time shows three decimals: 12.3456 ms prints as 12.346.
        return QStringLiteral("%1 bytes from %2: icmp_seq=%3 ttl=%4 time=%5 ms")
            .arg(dateBytesLength)
            .arg(IPAddress)
            .arg(ICMPSequence)
            .arg(timeToLive)
            .arg(timeMilliseconds, 0, 'f', 3);
    case DidReceiveUnexpectedPacket:
        return QStringLiteral("Receive unexpected packet from %1: icmp_seq=%2").arg(IPAddress).arg(ICMPSequence);
    case DidTimeout:
        return QStringLiteral("Request timeout for icmp_seq %1").arg(ICMPSequence);
    case Error:
        return QStringLiteral("Can not ping to %1").arg(originalAddress);
    // Finished and any unknown status end up here; the error text appears only when one was set.
    default:
        if (!errorText.isEmpty())
            return QStringLiteral("<STDPingItem: %1 ended: %2>").arg(IPAddress, errorText);
        // Without a resolved address, the host as it was given is named.
        return QStringLiteral("<STDPingItem: %1 ended>").arg(IPAddress.isEmpty() ? originalAddress : IPAddress);
    }
}

QString STDPingItem::statisticsWithPingItems(const QList<STDPingItem> &pingItems)
{
    const QString address = pingItems.isEmpty() ? QString() : pingItems.first().originalAddress;
    // Every result but Error and Finished counts as sent, so a run's stored replies and time-outs
    // are its transmitted requests.
    const qint64 transmitted = std::count_if(pingItems.begin(), pingItems.end(), [](const STDPingItem &item) {
        return item.status != Error && item.status != Finished;
    });
    const qint64 received = std::count_if(pingItems.begin(), pingItems.end(),
                                          [](const STDPingItem &item) { return item.status == DidReceivePacket; });
    // The divisor is at least 1, so an empty list gives 0% loss; 10 sent and 7 received give 30.0.
    const double loss = double(transmitted - received) / double(std::max<qint64>(transmitted, 1)) * 100.0;
    QString text = QStringLiteral("--- %1 ping statistics ---\n").arg(address);
    text += QString::asprintf("%lld packets transmitted, %lld packets received, %.1f%% packet loss\n",
                              static_cast<long long>(transmitted), static_cast<long long>(received), loss);
    // Whole percentages lose their fraction: "30.0%" becomes "30%", while "33.3%" stays as it is.
    return text.replace(QStringLiteral(".0%"), QStringLiteral("%"));
}
