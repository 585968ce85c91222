/*
 * Keeps secrets in a hash map in memory and answers every call asynchronously on the main loop, as
 * the keyring store does. A store made unavailable stores and reads nothing.
 */
#include "foundation/MemorySecretStore.h"

#include "foundation/Threads.h"

namespace {

// Answers on a later turn of the main loop, as a keyring does; a call without a
// context is always answered.
void answerLater(QObject *context, std::function<void()> answer)
{
    if (context)
        Threads::dispatchMainAsync(context, std::move(answer));
    else
        Threads::dispatchMainAsync(std::move(answer));
}

} // namespace

MemorySecretStore::MemorySecretStore(bool available)
    : m_available(available)
{
}

bool MemorySecretStore::isAvailable() const
{
    return m_available;
}

void MemorySecretStore::readSecret(const QString &key, QObject *context, ReadDone done)
{
    // The secret is looked up now, so a write made before the answer arrives does not change what
    // is answered.
    const std::optional<QString> result = secret(key);
    answerLater(context, [done = std::move(done), result] {
        if (done)
            done(result);
    });
}

void MemorySecretStore::writeSecret(const QString &key, const QString &secret, QObject *context, WriteDone done)
{
    // When the store is unavailable the write is dropped, and the answer is false.
    if (m_available)
        m_secrets.insert(key, secret);
    answerLater(context, [done = std::move(done), ok = m_available] {
        if (done)
            done(ok);
    });
}

void MemorySecretStore::removeSecret(const QString &key, QObject *context, WriteDone done)
{
    // Removal happens even when the store is unavailable. The answer is still the availability.
    m_secrets.remove(key);
    answerLater(context, [done = std::move(done), ok = m_available] {
        if (done)
            done(ok);
    });
}

std::optional<QString> MemorySecretStore::secret(const QString &key) const
{
    if (!m_available || !m_secrets.contains(key))
        return std::nullopt;
    return m_secrets.value(key);
}
