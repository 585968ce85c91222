/*
 * Static helpers: a countdown text, JSON text to map, version and address strings from the build
 * configuration, an application-specific id derived from the machine id, the firmware serial
 * number, and opening addresses through UrlOpener.
 */
#include "foundation/KoGeneralMethod.h"

#include "VantikoConfig.h"
#include "foundation/UrlOpener.h"
#include "foundation/JsonValue.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUuid>

namespace {

const char *const kMachineIdPath = "/etc/machine-id";
const char *const kSerialNumberPath = "/sys/class/dmi/id/product_serial";

// The key of the device-id derivation. Not a secret: it only makes the
// derived id specific to this application, so it cannot be matched against
// the machine id that other programs see.
const char *const kDeviceIdKey = "vantiko-student-device-id";

QString readTrimmedFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Reads at most 4096 bytes, which is enough for the one-line files it is given. A missing,
    // unreadable or blank file gives a null string, which the callers test with isNull.
    const QString text = QString::fromUtf8(file.read(4096)).trimmed();
    return text.isEmpty() ? QString() : text;
}

} // namespace

QString KoGeneralMethod::transToFormTimeWithSeconds(qint64 seconds)
{
    // For example, 3725 seconds give 1, 2 and 5, so "01:02:05", and 360000 gives "100:00:00".
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 rest = seconds % 60;
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(hours), static_cast<long long>(minutes),
                             static_cast<long long>(rest));
}

std::optional<QVariantMap> KoGeneralMethod::dictionaryWithJsonString(const QString &jsonString)
{
    const auto value = JsonValue::parse(jsonString.toUtf8());
    // A top level that is an array, a number or a text is refused as well.
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject().toVariantMap();
}

QString KoGeneralMethod::getAppVersion()
{
    return QString::fromUtf8(VantikoConfig::kAppVersion);
}

QString KoGeneralMethod::getUUID()
{
    return uuidFromMachineIdFile(QString::fromLatin1(kMachineIdPath));
}

QString KoGeneralMethod::uuidFromMachineIdFile(const QString &machineIdPath)
{
    const QString machineId = readTrimmedFile(machineIdPath);
    if (machineId.isNull())
        return QString();
    // An HMAC-SHA256 of the machine id under the fixed key gives 32 bytes. The first 16 become the
    // UUID's bytes unchanged, with no version or variant bits set, and print as 36 upper-case
    // characters.
    const QByteArray digest = QMessageAuthenticationCode::hash(machineId.toUtf8(), QByteArray(kDeviceIdKey),
                                                               QCryptographicHash::Sha256);
    return QUuid::fromRfc4122(digest.left(16)).toString(QUuid::WithoutBraces).toUpper();
}

QString KoGeneralMethod::getSerialNumber()
{
    return readTrimmedFile(QString::fromLatin1(kSerialNumberPath));
}

QString KoGeneralMethod::officialWebsiteUrl()
{
    return QString::fromUtf8(VantikoConfig::kWebsiteUrl);
}

QString KoGeneralMethod::latestInstallerUrl()
{
    // The two parts are joined as they are, with no separator added.
    return QString::fromUtf8(VantikoConfig::kDownloadUrl) + QString::fromUtf8(VantikoConfig::kInstallerName);
}

QString KoGeneralMethod::phoneAppUrl()
{
    return officialWebsiteUrl() + QStringLiteral("/download.html");
}

void KoGeneralMethod::goToOfficalWebsite()
{
    UrlOpener::open(QUrl(officialWebsiteUrl()));
}

void KoGeneralMethod::downLoadlastestDMG()
{
    UrlOpener::open(QUrl(latestInstallerUrl()));
}
