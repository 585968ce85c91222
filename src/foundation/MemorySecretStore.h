#pragma once

#include "foundation/SecretStore.h"

#include <QHash>

// A secret store that keeps its secrets in memory for the life of the object;
// it answers asynchronously like a keyring does. Made unavailable, it behaves
// as a desktop without a keyring service.
class MemorySecretStore : public SecretStore
{
public:
    explicit MemorySecretStore(bool available = true);

    bool isAvailable() const override;
    void readSecret(const QString &key, QObject *context, ReadDone done) override;
    void writeSecret(const QString &key, const QString &secret, QObject *context, WriteDone done) override;
    void removeSecret(const QString &key, QObject *context, WriteDone done) override;

    // What the store holds now, for checks.
    std::optional<QString> secret(const QString &key) const;

private:
    bool m_available;
    QHash<QString, QString> m_secrets;
};
