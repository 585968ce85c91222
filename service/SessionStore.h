#pragma once

#include <QHash>
#include <QString>

// Tokens handed out by successful logins, each naming the phone of its
// account. A new login adds a token; earlier tokens of the account stay valid
// (the push socket tells the earlier client to sign out).
class SessionStore
{
public:
    QString open(const QString &phone);
    // The phone of the token's account, or the empty text for an unknown token.
    QString phoneFor(const QString &token) const;

private:
    QHash<QString, QString> m_phoneByToken;
};
