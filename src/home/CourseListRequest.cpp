#include "home/CourseListRequest.h"

#include "foundation/JsonValue.h"

#include <QUrlQuery>

CourseListRequest CourseListRequest::resolve(const QString &body)
{
    if (body.isEmpty())
        return {EmptyBody, {}};
    const auto parsed = JsonValue::parse(body.toUtf8());
    // Only an object asks for anything: null, other values and text that is
    // not JSON are ignored.
    if (!parsed || !parsed->isObject())
        return {};
    const QJsonObject object = parsed->toObject();
    const QJsonValue data = object.value(QStringLiteral("data"));
    switch (JsonValue::toInt(object.value(QStringLiteral("requesttype")))) {
    case UpLoadFile:
        return {UpLoadFile, {}};
    case LogOut:
        return {LogOut, {}};
    case AddDropTarget:
        return {AddDropTarget, {}};
    case RemoveDropTarget:
        return {RemoveDropTarget, {}};
    case ChangeHeaderIcon:
        return {ChangeHeaderIcon, {}};
    case DownloadFile:
        return {DownloadFile, data.toObject()};
    case EnterLesson:
        // Without the lesson's uuid there is no room to ask for.
        if (JsonValue::toText(data.toObject().value(QStringLiteral("courseUuid"))).isEmpty())
            return {};
        return {EnterLesson, data.toObject()};
    case Feedback:
        return {Feedback, {}};
    case AboutUs:
        return {AboutUs, {}};
    case DeviceTest:
        return {DeviceTest, {}};
    default:
        return {};
    }
}

QUrl CourseListRequest::pageAddress(const QUrl &pageHost, const QString &token, bool isFirst)
{
    QUrl address = pageHost;
    address.setPath(QStringLiteral("/static/href.html"));
    QUrlQuery query;
    // Full encoding of each value, so a token can never add or change a query
    // item.
    auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    query.addQueryItem(QStringLiteral("token"), encoded(token));
    query.addQueryItem(QStringLiteral("isFirst"), isFirst ? QStringLiteral("true") : QStringLiteral("false"));
    query.addQueryItem(QStringLiteral("device"), QString::fromLatin1(kDevice));
    address.setQuery(query);
    return address;
}
