#include "network/KQPostData.h"

// Example: keys ["a","b"] with values [1] gives nothing; a repeated key keeps the later value.
RequestParams KQPostData::splitekeyArray(const QStringList &keys, const QVariantList &values)
{
    if (keys.size() != values.size())
        return std::nullopt;
    QVariantMap params;
    for (qsizetype i = 0; i < keys.size(); ++i)
        params.insert(keys.at(i), values.at(i));
    return params;
}
