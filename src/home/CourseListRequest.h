#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

// A request the course-list page posts on its "sendData" channel, decoded from
// the posted text: a JSON object whose "requesttype" (a number or a numeric
// text) names the request and whose "data" carries its argument.
struct CourseListRequest
{
    enum Type {
        None = 0,         // nothing to do
        EmptyBody = -1,   // an empty text: the student is told the page's answer was bad
        EnterLesson = 2,
        DeviceTest = 11,
        UpLoadFile = 12,
        LogOut = 14,
        Feedback = 16,
        AboutUs = 24,
        ChangeHeaderIcon = 25,
        AddDropTarget = 26,
        RemoveDropTarget = 27,
        DownloadFile = 31,
    };

    // A lesson entry without a "courseUuid" in its "data" is no request.
    Type type = None;
    // The request's "data" object (empty when absent or not an object).
    QJsonObject data;

    static CourseListRequest resolve(const QString &body);
    // The page's base address with the token, first-login flag and device word
    // in its query, each value percent-encoded.
    static QUrl pageAddress(const QUrl &pageHost, const QString &token, bool isFirst);
};

// The device word the page's address carries.
inline constexpr char kDevice[] = "mac";
// The name of the page's script channel.
inline constexpr char kJsMethod[] = "sendData";
