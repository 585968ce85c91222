#pragma once

#include <QHttpServerResponse>
#include <QJsonObject>
#include <QJsonValue>

class QHttpServerRequest;

// The service's answer envelope ("hasError", "data", "message", "code") and
// the reading of request parameters, shared by every API route.
namespace ApiEnvelope {

inline constexpr int kCodeOk = 0;
inline constexpr int kCodeRefused = 1;
inline constexpr int kCodeSessionExpired = 112;

QHttpServerResponse ok(const QJsonValue &data);
QHttpServerResponse refuse(const QString &message, int code = kCodeRefused);
// The answer to a request whose "token" names no session.
QHttpServerResponse sessionExpired();

// The request's parameters: the query of a GET, the JSON object or form
// fields of a POST body (text fields only for a multipart body).
QJsonObject params(const QHttpServerRequest &request);
QString tokenHeader(const QHttpServerRequest &request);

} // namespace ApiEnvelope
