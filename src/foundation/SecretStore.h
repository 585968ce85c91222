#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Where the program keeps secrets (the remembered password) outside the
// settings file. Every operation answers later, on the main thread, and the
// answer is dropped when the context object is gone. Callbacks may be empty.
class SecretStore
{
public:
    using ReadDone = std::function<void(const std::optional<QString> &secret)>;
    using WriteDone = std::function<void(bool done)>;

    virtual ~SecretStore() = default;

    // False once the store knows no keyring service answers; reads then give
    // nothing and writes keep nothing.
    virtual bool isAvailable() const = 0;

    // Gives the secret, or nothing when none is kept or no keyring answers.
    virtual void readSecret(const QString &key, QObject *context, ReadDone done) = 0;
    virtual void writeSecret(const QString &key, const QString &secret, QObject *context, WriteDone done) = 0;
    virtual void removeSecret(const QString &key, QObject *context, WriteDone done) = 0;
};
