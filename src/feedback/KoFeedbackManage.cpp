/*
 * Hands a feedback POST to DataProcessCenter unchanged and returns its reply.
 */
#include "feedback/KoFeedbackManage.h"

QNetworkReply *KoFeedbackManage::postFeedback(const RequestParams &params, const QString &interface,
                                              QObject *context, DataProcessCenter::SuccessBlock success,
                                              DataProcessCenter::FailureBlock failure)
{
    return DataProcessCenter::postMethodWithAPI(interface, params, context, std::move(success), std::move(failure));
}
