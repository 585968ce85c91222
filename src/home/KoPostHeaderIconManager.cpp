/*
 * Sends a POST through DataProcessCenter and reshapes its answer: a string arrives as text, an
 * object as a KoPostHeaderModel.
 */
#include "home/KoPostHeaderIconManager.h"

QNetworkReply *KoPostHeaderIconManager::postData(const RequestParams &params, const QString &interface,
                                                 QObject *context, SuccessBlock success,
                                                 DataProcessCenter::FailureBlock failure)
{
    // The success callback's text argument is ignored, and a missing block makes every answer a
    // no-op.
    auto passOn = [success = std::move(success)](const QJsonValue &data, const QString &) {
        if (!success)
            return;
        if (data.isString())
            success(Result(data.toString()));
        else if (data.isObject())
            success(Result(ModelMapper::fromJson<KoPostHeaderModel>(data.toObject())));
    };
    return DataProcessCenter::postMethodWithAPI(interface, params, context, std::move(passOn), std::move(failure));
}
