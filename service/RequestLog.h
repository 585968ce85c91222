#pragma once

#include <QJsonArray>
#include <QJsonObject>

class QHttpServerRequest;

// The HTTP requests the service received (method, path, headers, query and
// parameters), newest last, for tests to read through the control path.
class RequestLog
{
public:
    void record(const QHttpServerRequest &request);
    QJsonArray entries() const { return m_entries; }
    void clear() { m_entries = QJsonArray(); }

private:
    static constexpr int kMaxEntries = 2000;
    QJsonArray m_entries;
};
