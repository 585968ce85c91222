/*
 * Records each request as a JSON entry appended to a capped array.
 */
#include "RequestLog.h"

#include "ApiEnvelope.h"

#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QUrlQuery>

void RequestLog::record(const QHttpServerRequest &request, qint64 arrival)
{
    QJsonObject headers;
    // Header names are lower-cased. A repeated header or query key keeps only its last value,
    // since QJsonObject::insert replaces.
    for (const auto &[name, value] : request.headers())
        headers.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
    QJsonObject query;
    for (const auto &[key, value] : request.query().queryItems(QUrl::FullyDecoded))
        query.insert(key, value);

    // The method's enumerator name, upper-cased, becomes the method text.
    const QString method = QString::fromLatin1(QMetaEnum::fromType<QHttpServerRequest::Method>()
                                                   .valueToKey(int(request.method())))
                               .toUpper();
    m_entries.append(QJsonObject{{QStringLiteral("method"), method},
                                 {QStringLiteral("path"), request.url().path()},
                                 {QStringLiteral("headers"), headers},
                                 {QStringLiteral("query"), query},
                                 {QStringLiteral("params"), ApiEnvelope::params(request)},
                                 {QStringLiteral("arrival"), arrival}});
    // Past 2000 entries the oldest is dropped, so the log keeps the most recent 2000.
    if (m_entries.size() > kMaxEntries)
        m_entries.removeFirst();
}
