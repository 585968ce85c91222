/*
 * Backs SecretStore with QtKeychain jobs. Each call first checks a shared availability flag. When
 * the flag is off, the call answers on a later main-loop turn with no secret or with failure.
 * Otherwise start runs the job, and when the job ends it may turn the flag off for good before
 * handing the job to the call's handler. Callbacks are tied to their context and skipped once that
 * object is gone.
 */
#include "foundation/KeychainSecretStore.h"

#include "foundation/ContextCallback.h"
#include "foundation/Threads.h"

#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcSecrets, "vantiko.secrets")

namespace {

// The Secret Service lives on the session bus. Without an address there is
// nothing to ask (and asking could start a bus of its own); "disabled:" is the
// address a session sets to say that it has no bus.
bool sessionBusNamed()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS").trimmed();
    return !address.isEmpty() && address != "disabled:";
}

bool meansNoKeyring(QKeychain::Error error)
{
    // OtherError is counted together with the no-backend errors. Other errors, such as a missing
    // entry, leave the store available.
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
           || error == QKeychain::OtherError;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &serviceName)
    : m_serviceName(serviceName)
    , m_available(std::make_shared<bool>(sessionBusNamed()))
{
}

bool KeychainSecretStore::isAvailable() const
{
    return *m_available;
}

void KeychainSecretStore::start(QKeychain::Job *job, const QString &key, std::function<void(QKeychain::Job *)> handler)
{
    job->setKey(key);
    // No fallback to the library's unencrypted storage, so without a keyring nothing is stored.
    job->setInsecureFallback(false);
    // The connection lives with the job, and the lambda captures the flag rather than the store,
    // so a job that ends after the store is gone still works.
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [available = m_available, handler = std::move(handler)](QKeychain::Job *finished) {
                         if (meansNoKeyring(finished->error())) {
                             // Warns only on the first such answer, because the flag is false from
                             // then on.
                             if (*available)
                                 qCWarning(lcSecrets) << "no keyring service answers; secrets are not remembered:"
                                                      << finished->errorString();
                             *available = false;
                         }
                         handler(finished);
                     });
    job->start();
}

void KeychainSecretStore::readSecret(const QString &key, QObject *context, ReadDone done)
{
    // tie turns an empty callback into one that does nothing, so answer may be called on every
    // path.
    auto answer = ContextCallback::tie(context, std::move(done));
    if (!isAvailable()) {
        Threads::dispatchMainAsync([answer] { answer(std::optional<QString>()); });
        return;
    }
    start(new QKeychain::ReadPasswordJob(m_serviceName), key, [answer](QKeychain::Job *job) {
        // Any error, a missing entry included, reads as no secret.
        if (job->error() == QKeychain::NoError)
            answer(std::optional<QString>(static_cast<QKeychain::ReadPasswordJob *>(job)->textData()));
        else
            answer(std::optional<QString>());
    });
}

void KeychainSecretStore::writeSecret(const QString &key, const QString &secret, QObject *context, WriteDone done)
{
    auto answer = ContextCallback::tie(context, std::move(done));
    if (!isAvailable()) {
        Threads::dispatchMainAsync([answer] { answer(false); });
        return;
    }
    auto *job = new QKeychain::WritePasswordJob(m_serviceName);
    job->setTextData(secret);
    start(job, key, [answer](QKeychain::Job *finished) { answer(finished->error() == QKeychain::NoError); });
}

void KeychainSecretStore::removeSecret(const QString &key, QObject *context, WriteDone done)
{
    auto answer = ContextCallback::tie(context, std::move(done));
    if (!isAvailable()) {
        Threads::dispatchMainAsync([answer] { answer(false); });
        return;
    }
    start(new QKeychain::DeletePasswordJob(m_serviceName), key, [answer](QKeychain::Job *finished) {
        // Removing an entry that is not there counts as done.
        answer(finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound);
    });
}
