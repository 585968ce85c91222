#pragma once

#include "network/DataProcessCenter.h"

// A GET of a path of the service's API, its answer passed on as it comes.
class KoDownloadCourseManage
{
public:
    static QNetworkReply *getData(const RequestParams &params, const QString &interface, QObject *context,
                                  DataProcessCenter::SuccessBlock success, DataProcessCenter::FailureBlock failure);
};
