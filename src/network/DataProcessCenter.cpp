/*
 * Turns each API request into one main-thread call of its success or failure callback. start sends
 * the request on the main thread (queuing it there when called from another thread) and wires up
 * progress and completion. When the reply finishes, deliverReply checks the transport error, the
 * HTTP status, the content type and the JSON, and handleResponseObject then applies the envelope
 * rules of hasError, data, message and code.
 */
#include "network/DataProcessCenter.h"

#include "foundation/ContextCallback.h"
#include "foundation/JsonValue.h"
#include "foundation/Threads.h"
#include "network/NetworkClient.h"

#include <QJsonObject>

namespace {

// The service's "message" as a text: texts as they are, numbers and booleans
// as their decimal text, objects and arrays as their JSON text, and an empty
// text when it is missing or null.
QString messageText(const QJsonValue &message)
{
    if (message.isObject())
        return JsonValue::stringify(message.toObject());
    if (message.isArray())
        return JsonValue::stringify(message.toArray());
    if (message.isNull() || message.isUndefined())
        return QString();
    return JsonValue::toText(message);
}

// Reads a finished reply and hands the outcome to the envelope rules or to the
// failure callback.
void deliverReply(QNetworkReply *reply, const DataProcessCenter::SuccessBlock &success,
                  const DataProcessCenter::FailureBlock &failure)
{
    const auto transportFailure = [&] {
        if (failure)
            failure(DataProcessCenter::checkStatusCodeWithError(reply->error()), FailureKind::Transport);
    };
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any status outside 200–299 is a transport failure even when Qt reports no error. That
    // includes 0, which is what toInt gives when no HTTP status was received.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        transportFailure();
        return;
    }
    const QByteArray body = reply->readAll();
    // A body of only whitespace counts as empty: the failure callback gets EmptyResponse, and the
    // content type is never looked at.
    if (body.trimmed().isEmpty()) {
        DataProcessCenter::handleResponseObject(std::nullopt, success, failure);
        return;
    }
    const std::optional<QJsonValue> decoded = JsonValue::parse(body);
    // The content type is checked only for non-empty bodies, so valid JSON sent as, say,
    // text/plain is still a transport failure.
    if (!NetworkClient::isAcceptedContentType(reply->rawHeader("Content-Type")) || !decoded) {
        transportFailure();
        return;
    }
    DataProcessCenter::handleResponseObject(decoded, success, failure);
}

} // namespace

QNetworkReply *DataProcessCenter::start(std::function<QNetworkReply *()> send, QObject *context,
                                        SuccessBlock success, FailureBlock failure, ProgressBlock progress)
{
    // The callbacks are tied to the context and moved into the closure along with send. The whole
    // request can then be moved to the main thread, and a callback whose context is gone by the
    // time the reply finishes is skipped.
    auto begin = [send = std::move(send), success = ContextCallback::tie(context, std::move(success)),
                  failure = ContextCallback::tie(context, std::move(failure)),
                  progress = ContextCallback::tie(context, std::move(progress))] {
        QNetworkReply *reply = send();
        // The network layer closes an upload with a report of 0 of 0 bytes,
        // which is no progress; pass on only the real reports.
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [progress](qint64 done, qint64 total) {
            if (total > 0)
                progress(done, total);
        });
        // deleteLater only schedules the deletion, so deliverReply may still read the reply within
        // this call.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, success, failure] {
            reply->deleteLater();
            deliverReply(reply, success, failure);
        });
        return reply;
    };
    // Off the main thread the reply is created and connected later, on the main thread. The caller
    // gets nullptr and so has no reply to abort.
    if (Threads::isMainThread())
        return begin();
    Threads::dispatchMainAsync([begin = std::move(begin)] { begin(); });
    return nullptr;
}

QNetworkReply *DataProcessCenter::postMethodWithAPI(const QString &api, const RequestParams &param, QObject *context,
                                                    SuccessBlock success, FailureBlock failure)
{
    return start([api, param] { return NetworkClient::shareClient().post(api, param); }, context,
                 std::move(success), std::move(failure));
}

QNetworkReply *DataProcessCenter::getMethodWithAPI(const QString &api, const RequestParams &param, QObject *context,
                                                   SuccessBlock success, FailureBlock failure)
{
    return start([api, param] { return NetworkClient::shareClient().get(api, param); }, context,
                 std::move(success), std::move(failure));
}

QNetworkReply *DataProcessCenter::postMethodWithAPI(const QString &api, const RequestParams &param, QObject *context,
                                                    BodyBuilder buildBody, ProgressBlock progress,
                                                    SuccessBlock success, FailureBlock failure)
{
    return start([api, param, buildBody = std::move(buildBody)] {
                     return NetworkClient::shareClient().postMultipart(api, param, buildBody);
                 },
                 context, std::move(success), std::move(failure), std::move(progress));
}

void DataProcessCenter::handleResponseObject(const std::optional<QJsonValue> &responseObject,
                                             const SuccessBlock &localSuccessBlock,
                                             const FailureBlock &localFailureBlock)
{
    // No value means deliverReply saw an empty body.
    if (!responseObject) {
        if (localFailureBlock)
            localFailureBlock(QString(), FailureKind::EmptyResponse);
        return;
    }
    // A decoded answer that is not an object, such as a bare array, calls neither callback.
    if (!responseObject->isObject())
        return;
    const QJsonObject envelope = responseObject->toObject();
    if (JsonValue::toInt(envelope.value(QLatin1String("hasError"))) == 0) {
        if (!localSuccessBlock)
            return;
        const QJsonValue data = envelope.value(QLatin1String("data"));
        // Example: {"hasError":0,"data":null,"message":"ok"} hands the success callback the text
        // "ok", while {"hasError":0,"data":{"id":1}} hands it the object {"id":1}.
        if (!data.isUndefined() && !data.isNull())
            localSuccessBlock(data, QString());
        else
            localSuccessBlock(QJsonValue(messageText(envelope.value(QLatin1String("message")))), QString());
        return;
    }
    if (!localFailureBlock)
        return;
    // A refusal with code 112 is reported as its own kind and without the message. Every other
    // refusal carries the message field converted through messageText.
    if (JsonValue::toInt(envelope.value(QLatin1String("code"))) == 112)
        localFailureBlock(QString(), FailureKind::RefusedCode112);
    else
        localFailureBlock(messageText(envelope.value(QLatin1String("message"))), FailureKind::Refused);
}

// The error is ignored, so every transport failure shows the same fixed text.
QString DataProcessCenter::checkStatusCodeWithError(QNetworkReply::NetworkError)
{
    return QStringLiteral("网络异常，请检查网络");
}
