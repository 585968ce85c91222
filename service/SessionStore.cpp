/*
 * Hands out random tokens mapped to phones in memory and looks them up.
 */
#include "SessionStore.h"

#include <QUuid>

QString SessionStore::open(const QString &phone)
{
    // Id128 gives 32 hex digits with no braces or dashes.
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    m_phoneByToken.insert(token, phone);
    return token;
}

QString SessionStore::phoneFor(const QString &token) const
{
    if (token.isEmpty())
        return {};
    return m_phoneByToken.value(token);
}
