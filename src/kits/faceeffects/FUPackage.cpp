/*
 * Reads and checks the kit's JSON packages and resolves the file paths they name. Both readFile
 * and parse enforce the size bound, so bytes that reach parse from elsewhere are held to it too.
 */
#include "kits/faceeffects/FUPackage.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace FUPackage {

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than allowed tells an oversize file from a full one.
    QByteArray bytes = file.read(kMaxSize + 1);
    if (bytes.size() > kMaxSize || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QJsonObject> parse(const QByteArray &bytes, const QString &format)
{
    if (bytes.isEmpty() || bytes.size() > kMaxSize)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject object = document.object();
    // A missing "version" reads as -1 and so fails like any version other than 1.
    if (object.value(QLatin1String("format")).toString() != format
        || object.value(QLatin1String("version")).toInt(-1) != 1)
        return std::nullopt;
    return object;
}

QString resolve(const QString &path, const QString &baseDir)
{
    // Empty paths, absolute paths and Qt resource paths (those starting with ':') are returned
    // unchanged. Only relative paths are joined to baseDir.
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char(':')))
        return path;
    return QDir(baseDir).filePath(path);
}

} // namespace FUPackage
