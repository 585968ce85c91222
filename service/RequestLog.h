#pragma once

#include <QJsonArray>
#include <QJsonObject>

class QHttpServerRequest;

// The HTTP requests the service received (method, path, headers, query,
// parameters and arrival number), newest last, for tests to read through the
// control path.
class RequestLog
{
public:
    void record(const QHttpServerRequest &request, qint64 arrival);
    QJsonArray entries() const { return m_entries; }
    void clear() { m_entries = QJsonArray(); }

private:
    static constexpr int kMaxEntries = 2000;
    QJsonArray m_entries;
};
