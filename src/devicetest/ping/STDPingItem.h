#pragma once

#include <QList>
#include <QString>

// One result of a ping run, and the closing statistics of a run.
struct STDPingItem
{
    enum Status : qint64 {
        DidStart = 0,
        DidFailToSendPacket = 1,
        DidReceivePacket = 2,
        DidReceiveUnexpectedPacket = 3,
        DidTimeout = 4,
        Error = 5,
        Finished = 6,
    };

    QString originalAddress;
    QString IPAddress;
    quint64 dateBytesLength = 0;
    double timeMilliseconds = 0;
    qint64 timeToLive = 0;
    qint64 ICMPSequence = 0;
    qint64 status = Finished;
    // Why a run ended early: the system's or the resolver's words.
    QString errorText;

    // One line of ping-style text for the status.
    QString description() const;

    // "--- host ping statistics ---" and the transmitted, received and loss
    // counts of the results.
    static QString statisticsWithPingItems(const QList<STDPingItem> &pingItems);
};
