#pragma once

#include "home/KoPostHeaderModel.h"
#include "network/DataProcessCenter.h"

#include <variant>

// A POST of a path of the service's API whose answer is either a text or a
// stored file's description.
class KoPostHeaderIconManager
{
public:
    using Result = std::variant<QString, KoPostHeaderModel>;
    using SuccessBlock = std::function<void(const Result &result)>;

    // A text answer reaches the success block unchanged, an object answer as
    // a KoPostHeaderModel; any other answer calls neither block.
    static QNetworkReply *postData(const RequestParams &params, const QString &interface, QObject *context,
                                   SuccessBlock success, DataProcessCenter::FailureBlock failure);
};
