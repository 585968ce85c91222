#pragma once

#include <QJsonObject>
#include <QString>

// What the classroom does with the commands the channel delivers. The
// receiver calls it on the signaling client's thread; the lesson's signaling
// hands each call on to the classroom on the main thread.
class ChannelCommandHandler
{
public:
    virtual ~ChannelCommandHandler() = default;

    // "IM" with a text.
    virtual void chatViewReceiveMsg(qint64 role, const QString &msg) = 0;
    // "21": the "methodparam" text.
    virtual void delayTime(const QString &methodParam) = 0;
    // "23" and "26".
    virtual void markAnchor(quint64 uid, qint64 role) = 0;
    // "23": the lesson starts; the clock restarts at 0.
    virtual void resetClassStartDate() = 0;
    // "25" with a "duration".
    virtual void correctTimeWith(qint64 durationMs) = 0;
    // "15" (true) and "16" (false).
    virtual void penGranted(bool granted) = 0;
    // Every other command, "08" and texts that are not a JSON object (as an
    // empty object) included.
    virtual void handleCourseAreaRelatedMessage(const QJsonObject &command) = 0;
};
