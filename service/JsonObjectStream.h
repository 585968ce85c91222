#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

// Cuts a byte stream of bare JSON objects (no framing; an object may arrive
// split over several reads, or several in one read) into whole objects.
class JsonObjectStream
{
public:
    // Adds received bytes; answers the objects completed by them. Anything
    // but an object at the top level, a text that is not JSON, or an object
    // longer than the limit sets failed() and stops the stream.
    QList<QJsonObject> feed(const QByteArray &bytes);
    bool failed() const { return m_failed; }

    static constexpr qsizetype kMaxObjectBytes = 256 * 1024;

private:
    QByteArray m_buffer; // bytes of the object being read
    int m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_failed = false;
};
