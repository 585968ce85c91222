#pragma once

#include "devicetest/ping/PingError.h"

#include <QByteArray>

class STSimplePing;

// What a pinger reports. Every event has an empty default.
class STSimplePingDelegate
{
public:
    virtual ~STSimplePingDelegate() = default;

    // The socket is open; the address is the chosen socket address.
    virtual void didStartWithAddress(STSimplePing * /*pinger*/, const QByteArray &/*address*/) {}
    // Resolution, the socket or a read failed; the pinger has already stopped.
    virtual void didFailWithError(STSimplePing * /*pinger*/, const PingError &/*error*/) {}
    virtual void didSendPacket(STSimplePing * /*pinger*/, const QByteArray &/*packet*/, quint16 /*sequenceNumber*/) {}
    virtual void didFailToSendPacket(STSimplePing * /*pinger*/, const QByteArray &/*packet*/, quint16 /*sequenceNumber*/,
                                     const PingError &/*error*/)
    {
    }
    // A valid reply; the time in seconds since the last send.
    virtual void didReceivePingResponsePacket(STSimplePing * /*pinger*/, const QByteArray &/*packet*/, int /*timeToLive*/,
                                              quint16 /*sequenceNumber*/, double /*timeElapsed*/)
    {
    }
    virtual void didReceiveUnexpectedPacket(STSimplePing * /*pinger*/, const QByteArray &/*packet*/) {}
};
