#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The kit's own file format: a UTF-8 JSON object of at most 64 KiB whose
// "format" names what it holds ("vantiko-face-data" for the kit's data file,
// "vantiko-face-item" for an item) and whose "version" is 1.
namespace FUPackage {

inline constexpr qsizetype kMaxSize = 64 * 1024;
inline const QString kDataFormat = QStringLiteral("vantiko-face-data");
inline const QString kItemFormat = QStringLiteral("vantiko-face-item");

// The file's bytes; empty when it is missing, unreadable or too large.
std::optional<QByteArray> readFile(const QString &path);

// The package's object when the bytes are a package of that format; empty for
// anything else (too large, not UTF-8 JSON, another format or version).
std::optional<QJsonObject> parse(const QByteArray &bytes, const QString &format);

// A path given in a package, read relative to the package's own folder.
QString resolve(const QString &path, const QString &baseDir);

} // namespace FUPackage
