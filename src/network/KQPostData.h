#pragma once

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The parameters of one request. Nothing (as opposed to an empty map) means a
// request without parameters: a POST then carries no body at all.
using RequestParams = std::optional<QVariantMap>;

class KQPostData
{
public:
    // A map whose i-th key is keys[i] with the value values[i]; nothing when
    // the two lists differ in length.
    static RequestParams splitekeyArray(const QStringList &keys, const QVariantList &values);
};
