/*
 * Makes, loads and applies the key behind signaling tokens. A token is the first 40 hex digits of
 * an HMAC-SHA256 of "signaling:" followed by the account number, so the same secret and account
 * always give the same token.
 */
#include "signaling/SignalingKey.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace SignalingKey {

QByteArray randomSecret()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // The 32 bytes are filled as eight 32-bit words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

std::optional<QByteArray> readSecret(const QString &path, QString *errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorText = QStringLiteral("cannot read the signaling secret file %1").arg(path);
        return std::nullopt;
    }
    // Only the first line counts, with surrounding whitespace trimmed before its length is
    // checked.
    const QByteArray secret = file.readLine().trimmed();
    if (secret.size() < kMinSecretBytes) {
        *errorText = QStringLiteral("the signaling secret file %1 holds less than %2 bytes on its first line")
                         .arg(path)
                         .arg(kMinSecretBytes);
        return std::nullopt;
    }
    return secret;
}

QString forAccount(const QByteArray &secret, quint64 account)
{
    const QByteArray mac = QMessageAuthenticationCode::hash(
        QByteArrayLiteral("signaling:") + QByteArray::number(account), secret, QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex().left(40));
}

} // namespace SignalingKey
