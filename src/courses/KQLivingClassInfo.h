#pragma once

#include "foundation/ModelMapper.h"

// A lesson's room: the RTC and signaling channels with their join tokens, the
// recording id and the server's time. The tokens are credentials: never log
// or show them.
class KQLivingClassInfo
{
public:
    QString commChannelId;       // RTC channel name
    QString signallingChannelId; // signaling channel name
    quint64 recordId = 0;
    qint64 sysTime = 0; // server time, milliseconds since 1970
    QString channelKey;
    QString signalingKey;

    KO_MODEL_FIELDS(commChannelId, signallingChannelId, recordId, sysTime, channelKey, signalingKey)

    // The server time in whole seconds (the fraction is cut), unless set.
    qint64 sysTimeStemp() const { return m_sysTimeStemp != 0 ? m_sysTimeStemp : sysTime / 1000; }
    void setSysTimeStemp(qint64 seconds) { m_sysTimeStemp = seconds; }

private:
    qint64 m_sysTimeStemp = 0;
};
