/*
 * Parses a posted text as JSON and maps it onto a message only when its top value is an object.
 */
#include "home/KoWebResponse.h"

std::optional<KoWebResponse> KoWebResponse::fromBody(const QString &body)
{
    const std::optional<QJsonValue> parsed = JsonValue::parse(body.toUtf8());
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    return ModelMapper::fromJson<KoWebResponse>(parsed->toObject());
}
