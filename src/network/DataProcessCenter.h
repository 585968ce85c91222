#pragma once

#include "foundation/ModelMapper.h"
#include "network/FailureKind.h"
#include "network/KQPostData.h"

#include <QHttpMultiPart>
#include <QJsonValue>
#include <QNetworkReply>
#include <QObject>

#include <functional>
#include <optional>
#include <variant>

// The entry for every request to the service's API. Each answer becomes at most
// one call of the success or the failure callback, on the main thread, by the
// envelope rules of handleResponseObject; a transport failure gives the
// failure kind Transport. Callbacks are dropped when their context object is
// gone by the time they would run (a null context never drops them); either
// callback may be empty.
//
// Requests may be started from any thread. From the main thread the started
// reply is returned (it deletes itself after finishing: keep it in a QPointer);
// from another thread the request is queued to the main thread and nullptr is
// returned.
class DataProcessCenter
{
public:
    // The answer's data (any JSON value; the service's message as a text when
    // the answer holds no data) and a message that is always empty.
    using SuccessBlock = std::function<void(const QJsonValue &data, const QString &message)>;
    // A message (empty for the kinds EmptyResponse and RefusedCode112) and a FailureKind.
    using FailureBlock = std::function<void(const QString &message, int kind)>;
    template <class M> using ModelResult = std::variant<M, QList<M>>;
    template <class M> using ModelSuccessBlock = std::function<void(const ModelResult<M> &result)>;
    using BodyBuilder = std::function<void(QHttpMultiPart &form)>;
    using ProgressBlock = std::function<void(qint64 completedBytes, qint64 totalBytes)>;

    static QNetworkReply *postMethodWithAPI(const QString &api, const RequestParams &param, QObject *context,
                                            SuccessBlock success, FailureBlock failure);
    static QNetworkReply *getMethodWithAPI(const QString &api, const RequestParams &param, QObject *context,
                                           SuccessBlock success, FailureBlock failure);

    // As above, with the data mapped to M: an object gives one M, an array a
    // list of M; any other data (a text, a number) calls neither callback.
    template <ModelMapper::Model M>
    static QNetworkReply *postWithAPI(const QString &api, const RequestParams &param, QObject *context,
                                      ModelSuccessBlock<M> success, FailureBlock failure)
    {
        return postMethodWithAPI(api, param, context, mapToModel<M>(std::move(success)), std::move(failure));
    }
    template <ModelMapper::Model M>
    static QNetworkReply *getWithAPI(const QString &api, const RequestParams &param, QObject *context,
                                     ModelSuccessBlock<M> success, FailureBlock failure)
    {
        return getMethodWithAPI(api, param, context, mapToModel<M>(std::move(success)), std::move(failure));
    }

    // Multipart POST: the parameters become form fields, the builder adds the
    // caller's parts, and the progress callback (when given) receives every
    // upload progress report.
    static QNetworkReply *postMethodWithAPI(const QString &api, const RequestParams &param, QObject *context,
                                            BodyBuilder buildBody, ProgressBlock progress, SuccessBlock success,
                                            FailureBlock failure);

    // The envelope rules for a decoded answer body (nothing: the body was empty).
    static void handleResponseObject(const std::optional<QJsonValue> &responseObject,
                                     const SuccessBlock &localSuccessBlock, const FailureBlock &localFailureBlock);

    // The message of every transport failure, whatever the error.
    static QString checkStatusCodeWithError(QNetworkReply::NetworkError error);

private:
    template <class M> static SuccessBlock mapToModel(ModelSuccessBlock<M> success)
    {
        return [success = std::move(success)](const QJsonValue &data, const QString &) {
            if (!success)
                return;
            if (data.isObject())
                success(ModelResult<M>(ModelMapper::fromJson<M>(data.toObject())));
            else if (data.isArray())
                success(ModelResult<M>(ModelMapper::listFromJson<M>(data.toArray())));
        };
    }

    static QNetworkReply *start(std::function<QNetworkReply *()> send, QObject *context, SuccessBlock success,
                                FailureBlock failure, ProgressBlock progress = {});
};
