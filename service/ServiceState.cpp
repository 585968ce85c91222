/*
 * Resolves a token, or a request's token header, to its seed account; an unknown token gives null.
 */
#include "ServiceState.h"

#include "ApiEnvelope.h"

const Account *ServiceState::accountOf(const QHttpServerRequest &request) const
{
    return accountOfToken(ApiEnvelope::tokenHeader(request));
}

const Account *ServiceState::accountOfToken(const QString &token) const
{
    const QString phone = sessions.phoneFor(token);
    return phone.isEmpty() ? nullptr : seed.accountByPhone(phone);
}
