#include "signaling/SignalingKey.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace SignalingKey {

QString forAccount(quint64 account)
{
    static const QByteArray secret = [] {
        QByteArray bytes(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        return bytes;
    }();
    const QByteArray mac = QMessageAuthenticationCode::hash(
        QByteArrayLiteral("signaling:") + QByteArray::number(account), secret, QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex().left(40));
}

} // namespace SignalingKey
