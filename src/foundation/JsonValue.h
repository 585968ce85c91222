#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Lenient readings of JSON values from the service and from peers, which send
// numbers as numbers or as texts at will. Nothing here throws.
namespace JsonValue {

// A number truncated toward zero (saturating at the 64-bit limits); a text by
// its leading blanks, sign and digits ("12abc" is 12, "abc" is 0); true/false
// as 1/0; anything else 0.
qint64 toInt(const QJsonValue &value);
// A text read as toInt reads a JSON text, without making a JSON value of it.
qint64 textToInt(QStringView text);

// A number as it is; a text by its leading number ("1.5x" is 1.5); true/false
// as 1/0; anything else 0.
double toDouble(const QJsonValue &value);

// A number: not zero; a text: its leading integer is not zero, or it starts
// with y, Y, t or T; true/false as they are; anything else false.
bool toBool(const QJsonValue &value);

// A text as it is; a number as its decimal text (integers without exponent or
// fraction); true/false as "1"/"0"; anything else empty.
QString toText(const QJsonValue &value);

// Parses a JSON text whose top level may be any value, bare numbers, texts,
// true, false and null included (QJsonDocument alone accepts only objects and
// arrays). Empty when the text is not JSON.
std::optional<QJsonValue> parse(const QByteArray &text);

// The JSON text of an object, compact.
QString stringify(const QJsonObject &object);
QString stringify(const QJsonArray &array);

} // namespace JsonValue
