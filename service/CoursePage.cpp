/*
 * Serves the course-list page, its script and style, courseware page pictures and a few fixed HTML
 * answers. `page` loads the href.html resource and replaces its __PAGE_STATE__ marker with JSON
 * from `pageState`. That JSON is built from the token's account and the account's seed lessons,
 * and escaped by `scriptSafe` so it can sit inside a script element. Fixed files come from the
 * :/devservice/ resource prefix. Page pictures are drawn on each request by
 * `CoursewareLibrary::renderPage`.
 */
#include "CoursePage.h"

#include "CoursewareLibrary.h"
#include "ServiceState.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/devservice/") + name);
    // A name with no such resource gives an empty byte array, which the routes below still serve
    // with status 200 as an empty body.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// JSON placed inside a <script> element: no "<" may end the element early.
QByteArray scriptSafe(const QJsonObject &object)
{
    return QJsonDocument(object)
        .toJson(QJsonDocument::Compact)
        .replace("<", "\\u003c")
        .replace("\xe2\x80\xa8", "\\u2028")
        .replace("\xe2\x80\xa9", "\\u2029");
}

QHttpServerResponse html(const QByteArray &body)
{
    return QHttpServerResponse("text/html; charset=utf-8", body);
}

} // namespace

void CoursePage::install(QHttpServer &server)
{
    // The page route passes the request on so the page state can read its query.
    server.route("/static/href.html", [this](const QHttpServerRequest &request) { return page(request); });
    server.route("/static/page.css", [] { return QHttpServerResponse("text/css; charset=utf-8", resource("page.css")); });
    server.route("/static/page.js", [] {
        return QHttpServerResponse("text/javascript; charset=utf-8", resource("page.js"));
    });
    // The two segments are the courseware uuid and a file name such as 3.png.
    server.route("/courseware/pages/<arg>/<arg>", [this](const QString &uuid, const QString &fileName) {
        return pageImage(uuid, fileName);
    });
    server.route("/site", [] { return html(resource("site.html")); });
    server.route("/site/download.html", [] { return html(resource("phoneapp.html")); });
    server.route("/uploadPath/appDownload/<arg>", [](const QString &) { return html(resource("download.html")); });
}

QHttpServerResponse CoursePage::page(const QHttpServerRequest &request) const
{
    QByteArray body = resource("href.html");
    // Every occurrence of the marker is replaced, not just the first.
    body.replace("__PAGE_STATE__", pageState(request));
    QHttpServerResponse response = html(body);
    // no-store keeps the browser from reusing a page whose token or lesson times have since
    // changed.
    response.setHeader("Cache-Control", "no-store");
    return response;
}

QByteArray CoursePage::pageState(const QHttpServerRequest &request) const
{
    const QUrlQuery query = request.query();
    // An empty or unknown token finds no account, and the page then gets only valid:false.
    const Account *account = m_state.accountOfToken(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
    if (!account)
        return scriptSafe({{QStringLiteral("valid"), false}});

    QJsonArray lessons;
    for (const Lesson &lesson : m_state.seed.lessonsOf(account->phone)) {
        lessons.append(QJsonObject{{QStringLiteral("course"), m_state.seed.courseModel(lesson)},
                                   {QStringLiteral("startMs"), double(lesson.start.toMSecsSinceEpoch())},
                                   {QStringLiteral("endMs"), double(lesson.end.toMSecsSinceEpoch())}});
    }
    // The token is echoed back fully decoded. isFirst and upload are true only for the exact text
    // true, and device is passed through without decoding.
    return scriptSafe({{QStringLiteral("valid"), true},
                       {QStringLiteral("token"), query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded)},
                       {QStringLiteral("isFirst"), query.queryItemValue(QStringLiteral("isFirst")) == u"true"},
                       {QStringLiteral("device"), query.queryItemValue(QStringLiteral("device"))},
                       {QStringLiteral("upload"), query.queryItemValue(QStringLiteral("upload")) == u"true"},
                       {QStringLiteral("studentName"), account->userName},
                       {QStringLiteral("lessons"), lessons}});
}

QHttpServerResponse CoursePage::pageImage(const QString &coursewareUuid, const QString &fileName) const
{
    const Courseware *courseware = m_state.seed.courseware(coursewareUuid);
    bool isNumber = false;
    // Only a name of the form N.png counts, e.g. 3.png gives page 3, while 3.jpg or x.png leave
    // isNumber false and end in 404.
    const int page = fileName.endsWith(QLatin1String(".png")) ? fileName.chopped(4).toInt(&isNumber) : 0;
    // An unknown uuid, a non-number, or a page outside 1..pageCount all leave png empty, so they
    // share the 404 below.
    const QByteArray png = courseware && isNumber ? CoursewareLibrary::renderPage(*courseware, page) : QByteArray();
    if (png.isEmpty())
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    return QHttpServerResponse("image/png", png);
}
