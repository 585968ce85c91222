#pragma once

#include "network/DataProcessCenter.h"

// Sends the student's feedback to the service.
class KoFeedbackManage
{
public:
    KoFeedbackManage() = delete;

    // POSTs the parameters to the path. The success callback gets the answer's
    // data; the failure callback (may be empty) the message and the failure
    // kind. Both are dropped once the context is gone.
    static QNetworkReply *postFeedback(const RequestParams &params, const QString &interface, QObject *context,
                                       DataProcessCenter::SuccessBlock success,
                                       DataProcessCenter::FailureBlock failure = {});
};
