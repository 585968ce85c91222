#pragma once

#include "foundation/ModelMapper.h"

#include <QJsonValue>
#include <QString>

#include <optional>

// One script message of a web page, read from its JSON text by member name:
// what the page asks for ("requesttype", a number or a numeric text), an id
// and a callback name the page may add, and the request's argument.
class KoWebResponse
{
public:
    qint64 requesttype = 0;
    qint64 messageid = 0;
    QString callbackfn;
    QJsonValue data;

    KO_MODEL_FIELDS(requesttype, messageid, callbackfn, data)

    // The message of a posted text; nothing unless it is a JSON object.
    static std::optional<KoWebResponse> fromBody(const QString &body);
};
