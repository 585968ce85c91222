#pragma once

#include "DevServiceOptions.h"
#include "RequestLog.h"
#include "SeedData.h"
#include "SessionStore.h"

#include <QHash>
#include <QJsonArray>

class QHttpServerRequest;

// Everything the routes share: settings, seed, sessions and what the service
// has received. One instance lives in DevService; routes hold a reference.
struct ServiceState
{
    DevServiceOptions options;
    SeedData seed;
    SessionStore sessions;
    RequestLog log;
    QString dataDir;      // absolute, canonical
    QString servedVersion;
    QByteArray signalingSecret; // keys the accounts' signaling tokens
    QJsonArray feedback;  // texts received through the feedback request
    // Numbers what the service handled, logged requests and the scripted
    // accounts' commands alike, so a test can tell which came first.
    qint64 arrivals = 0;
    // API paths ("client/course/updateEndTime") whose next answer is a
    // refusal with the message.
    QHash<QString, QString> refusals;

    // The account of the request's "token" header, or none.
    const Account *accountOf(const QHttpServerRequest &request) const;
    const Account *accountOfToken(const QString &token) const;
};
