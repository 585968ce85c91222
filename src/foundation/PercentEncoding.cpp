/*
 * Encodes the text's UTF-8 bytes with QUrl::toPercentEncoding and turns the ASCII result into a
 * QString.
 */
#include "foundation/PercentEncoding.h"

#include <QUrl>

namespace PercentEncoding {

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace PercentEncoding
