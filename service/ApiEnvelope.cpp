/*
 * Builds the JSON envelope every route answers with and flattens a request's parameters into one
 * JSON object. A success carries hasError 0 and the data; a refusal carries hasError 1, a code and
 * null data. A GET uses its query; a POST is tried as multipart fields, then as a JSON object
 * body, then as a form-encoded body.
 */
#include "ApiEnvelope.h"

#include "MultipartForm.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QUrlQuery>

namespace ApiEnvelope {

QHttpServerResponse ok(const QJsonValue &data)
{
    return QJsonObject{{QStringLiteral("hasError"), 0},
                       {QStringLiteral("code"), kCodeOk},
                       {QStringLiteral("message"), QStringLiteral("成功")},
                       {QStringLiteral("data"), data}};
}

QHttpServerResponse refuse(const QString &message, int code)
{
    return QJsonObject{{QStringLiteral("hasError"), 1},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("data"), QJsonValue::Null}};
}

QHttpServerResponse sessionExpired()
{
    return refuse(QStringLiteral("登录已失效，请重新登录"), kCodeSessionExpired);
}

namespace {

QJsonObject fromQuery(const QUrlQuery &query)
{
    QJsonObject object;
    // A key given twice keeps its last value, since insert replaces the earlier one.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        object.insert(key, value);
    return object;
}

} // namespace

QJsonObject params(const QHttpServerRequest &request)
{
    if (request.method() != QHttpServerRequest::Method::Post)
        return fromQuery(request.query());

    // Lowered only for the prefix test; the multipart parser below gets the header as it was sent.
    const QByteArray contentType = request.value("Content-Type").toLower();
    const QByteArray body = request.body();
    if (contentType.startsWith("multipart/form-data")) {
        QJsonObject object;
        const MultipartForm form = MultipartForm::parse(request.value("Content-Type"), body);
        for (const MultipartForm::Field &field : form.fields)
            if (!field.isFile())
                object.insert(field.name, QString::fromUtf8(field.content));
        return object;
    }
    // A JSON object body counts whatever the content type says.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return document.object();
    // Neither multipart nor a JSON object, so the body is read as form encoding. '+' becomes a
    // space before percent-decoding, because QUrlQuery leaves '+' as it is: "a=1+2&b=%2B" gives a
    // as "1 2" and b as "+".
    return fromQuery(QUrlQuery(QString::fromUtf8(QByteArray(body).replace('+', ' '))));
}

QString tokenHeader(const QHttpServerRequest &request)
{
    return QString::fromUtf8(request.value("token"));
}

} // namespace ApiEnvelope
