/*
 * Reads JSON values leniently. Each conversion switches on the value's type and returns a fixed
 * default for any type it does not read. Texts go through the scanners leadingInteger and
 * leadingDouble, which read a leading prefix and ignore the rest. parse wraps the text in an array
 * so that any top-level value is accepted.
 */
#include "foundation/JsonValue.h"

#include <QJsonDocument>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <limits>

namespace JsonValue {
namespace {

// Maps a double onto qint64 by truncating toward zero: 2.9 gives 2, -2.9 gives -2 and NaN gives 0.
// The limit literal rounds to 2^63 as a double, so anything at or beyond ±2^63 is clamped.
qint64 saturate(double number)
{
    if (std::isnan(number))
        return 0;
    constexpr double limit = 9223372036854775807.0;
    if (number >= limit)
        return std::numeric_limits<qint64>::max();
    if (number <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(number));
}

qint64 leadingInteger(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    quint64 magnitude = 0;
    // cap is 2^63, one past the largest qint64, so the magnitude of the smallest qint64 fits.
    // "-9223372036854775808" reaches exactly cap and gives the minimum; the same digits without
    // the sign give the maximum.
    constexpr quint64 cap = quint64(std::numeric_limits<qint64>::max()) + 1;
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        magnitude = magnitude * 10 + quint64(text.at(i).unicode() - u'0');
        // Once the cap is reached, the magnitude stays there and the remaining digits are skipped,
        // which ends the loop.
        if (magnitude >= cap) {
            magnitude = cap;
            while (i + 1 < n && text.at(i + 1).isDigit())
                ++i;
        }
    }
    if (negative)
        return magnitude >= cap ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return magnitude >= cap ? std::numeric_limits<qint64>::max() : qint64(magnitude);
}

double leadingDouble(const QString &text)
{
    const QString trimmed = text.trimmed();
    int end = 0;
    const int n = trimmed.size();
    if (end < n && (trimmed.at(end) == u'-' || trimmed.at(end) == u'+'))
        ++end;
    while (end < n && trimmed.at(end).isDigit())
        ++end;
    if (end < n && trimmed.at(end) == u'.') {
        ++end;
        while (end < n && trimmed.at(end).isDigit())
            ++end;
    }
    if (end < n && (trimmed.at(end) == u'e' || trimmed.at(end) == u'E')) {
        int exp = end + 1;
        if (exp < n && (trimmed.at(exp) == u'-' || trimmed.at(exp) == u'+'))
            ++exp;
        if (exp < n && trimmed.at(exp).isDigit()) {
            end = exp;
            while (end < n && trimmed.at(end).isDigit())
                ++end;
        }
    }
    bool ok = false;
    const double value = trimmed.left(end).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

qint64 toInt(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        const QVariant v = value.toVariant();
        // A number the JSON value holds as an integer is returned as that integer, without
        // rounding through a double. Only other numbers are saturated.
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return v.toLongLong();
        return saturate(value.toDouble());
    }
    case QJsonValue::String:
        return leadingInteger(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

qint64 textToInt(QStringView text)
{
    return leadingInteger(text);
}

double toDouble(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return leadingDouble(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

bool toBool(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble() != 0.0;
    case QJsonValue::String: {
        const QString text = value.toString().trimmed();
        // The text is trimmed first, so " yes" is true. "true" and "Y" pass on their first letter.
        // "no" and "false" read as the integer 0 and are false, and "2" is true.
        if (!text.isEmpty() && QStringLiteral("yYtT").contains(text.at(0)))
            return true;
        return leadingInteger(text) != 0;
    }
    case QJsonValue::Bool:
        return value.toBool();
    default:
        return false;
    }
}

QString toText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return QString::number(v.toLongLong());
        const double d = value.toDouble();
        // A whole double below 9.0e15 in magnitude prints without a fraction, so 3.0 gives "3".
        // Other values print in the shortest form that reads back to the same double, such as 0.1.
        if (std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return {};
    }
}

std::optional<QJsonValue> parse(const QByteArray &text)
{
    // Wrapping the text in an array lets QJsonDocument accept a bare value; a
    // text that closes the bracket itself cannot smuggle a second element in,
    // because then the array would have more than one element.
    QJsonParseError error{};
    // An empty text gives an empty array and is rejected. "1,2" gives two elements and is rejected
    // as well.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "\n]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

QString stringify(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString stringify(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace JsonValue
