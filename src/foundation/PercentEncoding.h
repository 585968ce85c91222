#pragma once

#include <QString>

namespace PercentEncoding {

// Percent-encodes everything but the unreserved characters, so that a value
// placed in a query can never add, end or change a query item ("&", "=",
// "+", "#" arrive as themselves).
QString encoded(const QString &text);

} // namespace PercentEncoding
