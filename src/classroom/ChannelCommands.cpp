/*
 * Builds and reads the channel's command texts. Every command is a stringified envelope of
 * "methodtype", "methodparam" and an empty "scaling". An object parameter is stringified first, so
 * it travels as JSON text inside JSON. The readers parse that text back, taking unreadable text as
 * an empty object so that missing fields fall back to the JsonValue conversions.
 */
#include "classroom/ChannelCommands.h"

#include "foundation/JsonValue.h"

#include <QJsonDocument>

#include <cmath>

namespace ChannelCommands {

QString envelope(const QString &methodType, const QJsonValue &methodParam)
{
    return JsonValue::stringify(QJsonObject{
        {QStringLiteral("methodtype"), methodType},
        {QStringLiteral("methodparam"), methodParam},
        {QStringLiteral("scaling"), QString()},
    });
}

QString envelope(const QString &methodType, const QString &methodParam)
{
    return envelope(methodType, QJsonValue(methodParam));
}

QString envelope(const QString &methodType, const QJsonObject &methodParam)
{
    // The receiver therefore parses "methodparam" a second time to read these fields.
    return envelope(methodType, JsonValue::stringify(methodParam));
}

QString clearBoard(qint64 clock)
{
    return envelope(kClearBoard, QJsonObject{{QStringLiteral("time"), clock}});
}

QString applyBroadcast(qint64 clock)
{
    // Here the parameter is a JSON number, not text.
    return envelope(kApplyBroadcast, QJsonValue(clock));
}

QString lockDesk(bool locked)
{
    return envelope(QStringLiteral("27"), QJsonObject{{QStringLiteral("filterhook"), locked}});
}

QString penGrant(bool granted)
{
    // The parameter is an empty text; the code alone carries the meaning.
    return envelope(granted ? kGrantPen : kWithdrawPen, QString());
}

QString chat(const QString &msg, qint64 clock)
{
    return envelope(kChat, QJsonObject{
                               {QStringLiteral("msg"), msg},
                               {QStringLiteral("role"), 1},
                               {QStringLiteral("time"), clock},
                           });
}

ScrollPosition scrollPosition(const ScrollGeometry &geometry)
{
    const qint64 y = std::max<qint64>(0, qint64(std::trunc(geometry.visibleY)));
    const qint64 documentHeight = qint64(std::trunc(geometry.documentHeight));
    // Example: visibleY 400.5, visibleHeight 500 and documentHeight 900.4 give y 400 and max 400.
    // Since 400 + 500 reaches 900, pos is max. With visibleY 120.7, pos is 120.
    const qint64 max = qint64(std::trunc(double(documentHeight) - geometry.visibleHeight));
    const bool atBottom = double(y) + geometry.visibleHeight >= double(documentHeight);
    return {atBottom ? max : y, max};
}

QString scrollPositionCommand(const ScrollPosition &position)
{
    return envelope(kScrollPosition, QJsonObject{
                                         {QStringLiteral("courseId"), QString()},
                                         {QStringLiteral("imgH"), 0},
                                         {QStringLiteral("imgW"), 0},
                                         {QStringLiteral("max"), position.max},
                                         {QStringLiteral("page"), 0},
                                         {QStringLiteral("pos"), position.pos},
                                     });
}

std::optional<QJsonObject> parseObject(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A valid document that is an array or a scalar also gives nothing.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<ChatLine> chatLine(const QString &methodParam)
{
    const QJsonObject param = parseObject(methodParam).value_or(QJsonObject());
    const QString msg = JsonValue::toText(param.value(QStringLiteral("msg")));
    // An empty msg means no chat line, and the receiver skips it.
    if (msg.isEmpty())
        return std::nullopt;
    return ChatLine{JsonValue::toInt(param.value(QStringLiteral("role"))), msg};
}

Anchor anchor(const QString &methodParam)
{
    const QJsonObject param = parseObject(methodParam).value_or(QJsonObject());
    // Both fields fall back through toInt when absent or when the text does not parse.
    return {quint64(JsonValue::toInt(param.value(QStringLiteral("uid")))),
            JsonValue::toInt(param.value(QStringLiteral("role")))};
}

std::optional<qint64> clockDuration(const QString &methodParam)
{
    const QJsonValue duration =
        parseObject(methodParam).value_or(QJsonObject()).value(QStringLiteral("duration"));
    // Only a null or absent duration gives nothing; any other value goes through toInt.
    if (duration.isNull() || duration.isUndefined())
        return std::nullopt;
    return JsonValue::toInt(duration);
}

} // namespace ChannelCommands
