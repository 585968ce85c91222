#pragma once

#include "foundation/SecretStore.h"

#include <memory>

namespace QKeychain {
class Job;
}

// Keeps secrets in the desktop keyring (the Secret Service on the session bus)
// under one service name. Without a session bus, or once a job reports that no
// keyring service answers, the store is unavailable: it keeps nothing and the
// program goes on without remembered secrets.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(const QString &serviceName = QStringLiteral("vantiko-student"));

    bool isAvailable() const override;
    void readSecret(const QString &key, QObject *context, ReadDone done) override;
    void writeSecret(const QString &key, const QString &secret, QObject *context, WriteDone done) override;
    void removeSecret(const QString &key, QObject *context, WriteDone done) override;

private:
    // Starts the job; when it ends, learns from it whether a keyring service
    // answers, then hands it to the handler.
    void start(QKeychain::Job *job, const QString &key, std::function<void(QKeychain::Job *)> handler);

    QString m_serviceName;
    // Shared with running jobs, which may finish after the store is gone.
    std::shared_ptr<bool> m_available;
};
