/*
 * Sends a GET to the given API path through DataProcessCenter, passing the params, context and
 * both callbacks on unchanged, and returns its reply.
 */
#include "home/KoDownloadCourseManage.h"

QNetworkReply *KoDownloadCourseManage::getData(const RequestParams &params, const QString &interface,
                                               QObject *context, DataProcessCenter::SuccessBlock success,
                                               DataProcessCenter::FailureBlock failure)
{
    return DataProcessCenter::getMethodWithAPI(interface, params, context, std::move(success), std::move(failure));
}
