#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The signaling token of an account: the room answer hands it to the student,
// the signaling login checks it, and the scripted teacher uses it. Keyed by a
// secret, so a token cannot be derived from the account alone. The secret is
// drawn when the service starts unless a secret file is configured: then a
// restarted service accepts the tokens it handed out before, and its students
// carry on.
namespace SignalingKey {

inline constexpr int kMinSecretBytes = 16;

QByteArray randomSecret();
// The file's first line; nothing, with the reason, when the file cannot be
// read or the secret is shorter than kMinSecretBytes.
std::optional<QByteArray> readSecret(const QString &path, QString *errorText);
QString forAccount(const QByteArray &secret, quint64 account);

} // namespace SignalingKey
