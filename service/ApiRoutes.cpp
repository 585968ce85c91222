/*
 * Serves the client's HTTP API over a shared ServiceState. install binds each path to a handler.
 * Login checks a signed, time-limited digest and opens a session, and the other routes first
 * resolve the request to an account. A refusal stored under an API path makes that route fail
 * once, and the next matching request uses it up. Lesson routes answer only for lessons whose
 * student phone is the caller's.
 */
#include "ApiRoutes.h"

#include "ApiEnvelope.h"
#include "CoursewareLibrary.h"
#include "ServiceState.h"
#include "signaling/SignalingKey.h"

#include <QCryptographicHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QJsonArray>

using ApiEnvelope::ok;
using ApiEnvelope::refuse;

namespace {

QString sha512Hex(const QString &text)
{
    // toHex gives lowercase hex, which is why login lowers the client's digest before comparing.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha512).toHex());
}

// A parameter as text; numbers (a timestamp sent as a number) in decimal.
// The feedback window's limit, in UTF-16 units.
constexpr qsizetype kFeedbackMaxLength = 140;

// A surrogate without its partner, or the replacement character that one
// becomes on its way through UTF-8: half of a character was sent.
bool hasBrokenCharacter(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QChar::ReplacementCharacter)
            return true;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return true;
    }
    return false;
}

QString textParam(const QJsonObject &params, const QString &key)
{
    // A number is truncated to a whole decimal: 1700000000 sent bare gives "1700000000", 12.9
    // gives "12". A missing key, a bool, an array or an object gives an empty string.
    const QJsonValue value = params.value(key);
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

// The lesson named by "courseUuid", when it is one of the account's lessons.
const Lesson *ownLesson(const ServiceState &state, const Account &account, const QJsonObject &params)
{
    const Lesson *lesson = state.seed.lesson(textParam(params, QStringLiteral("courseUuid")));
    // A lesson of another account gets the same answer as one that does not exist.
    return lesson && lesson->studentPhone == account.phone ? lesson : nullptr;
}

QHttpServerResponse noSuchLesson()
{
    return refuse(QStringLiteral("课程不存在"));
}

} // namespace

QString ApiRoutes::signedPassword(const QString &phone, const QString &password, const QString &word,
                                  const QString &timestamp)
{
    // For phone "138", password "pw" and word "w", the inner hash is over "138&pw:w". The outer
    // hash is over that hex followed by the timestamp text exactly as sent, so "0100" and "100"
    // sign differently.
    return sha512Hex(sha512Hex(phone + u'&' + password + u':' + word) + timestamp);
}

std::optional<QHttpServerResponse> ApiRoutes::takeRefusal(const QHttpServerRequest &request)
{
    // The path without its leading '/', e.g. "client/user/iosLogin", is the key the refusals are
    // stored under.
    const QString api = request.url().path().mid(1);
    const auto it = m_state.refusals.find(api);
    if (it == m_state.refusals.end())
        return std::nullopt;
    // The message is copied before the erase, which frees the entry the iterator points at.
    const QString message = *it;
    m_state.refusals.erase(it);
    return refuse(message);
}

void ApiRoutes::install(QHttpServer &server)
{
    // The routes capture this, so the ApiRoutes object must live as long as the server can call
    // them.
    server.route("/client/user/iosLogin", [this](const QHttpServerRequest &request) {
        if (std::optional<QHttpServerResponse> refusal = takeRefusal(request))
            return std::move(*refusal);
        return login(request);
    });
    server.route("/common/getAppInfo", [this](const QHttpServerRequest &request) {
        if (std::optional<QHttpServerResponse> refusal = takeRefusal(request))
            return std::move(*refusal);
        return appInfo(request);
    });

    using Handler = QHttpServerResponse (ApiRoutes::*)(const Account &, const QHttpServerRequest &);
    // For these routes the session check comes first. A request without a known session gets the
    // session-expired answer and leaves any stored refusal for a later, signed-in request.
    const auto withSession = [this, &server](const char *path, Handler handler) {
        server.route(path, [this, handler](const QHttpServerRequest &request) {
            const Account *account = m_state.accountOf(request);
            if (!account)
                return ApiEnvelope::sessionExpired();
            if (std::optional<QHttpServerResponse> refusal = takeRefusal(request))
                return std::move(*refusal);
            return (this->*handler)(*account, request);
        });
    };
    withSession("/client/course/iosGetCourseRoom", &ApiRoutes::courseRoom);
    withSession("/common/getCourseUserList", &ApiRoutes::courseUsers);
    withSession("/client/courseware/iosGetCoursewareImageList", &ApiRoutes::coursewarePages);
    withSession("/client/courseware/getCoursewareListByJson", &ApiRoutes::coursewareList);
    withSession("/client/course/record", &ApiRoutes::record);
    withSession("/client/course/updateEndTime", &ApiRoutes::updateEndTime);
    withSession("/client/user/iosUserFeedback", &ApiRoutes::feedback);
}

QHttpServerResponse ApiRoutes::login(const QHttpServerRequest &request)
{
    const QJsonObject params = ApiEnvelope::params(request);
    const QString phone = textParam(params, QStringLiteral("phone"));
    const QString digest = textParam(params, QStringLiteral("password"));
    const QString timestamp = textParam(params, QStringLiteral("timestamp"));
    if (phone.isEmpty() || digest.isEmpty() || timestamp.isEmpty())
        return refuse(QStringLiteral("请输入手机号和密码"));

    bool isNumber = false;
    // The timestamp must parse as a whole number of seconds within five minutes either side of
    // now. With now at 1000, both 700 and 1300 pass and 1301 fails.
    const qint64 sentAt = timestamp.toLongLong(&isNumber);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (!isNumber || qAbs(now - sentAt) > kLoginWindowSeconds)
        return refuse(QStringLiteral("登录请求已过期，请校准电脑时间后重试"));

    // An unknown phone and a wrong digest get the same refusal.
    const Account *account = m_state.seed.accountByPhone(phone);
    if (!account
        || digest.toLower() != signedPassword(phone, account->password, m_state.options.signWord, timestamp))
        return refuse(QStringLiteral("手机号或密码错误"));

    // The login answer carries the member "password" but never the password
    // itself: the client does not keep it from here.
    return ok(QJsonObject{
        {QStringLiteral("token"), m_state.sessions.open(account->phone)},
        {QStringLiteral("userName"), account->userName},
        {QStringLiteral("userType"), QStringLiteral("student")},
        {QStringLiteral("phone"), account->phone},
        {QStringLiteral("password"), QString()},
        {QStringLiteral("deviceType"), textParam(params, QStringLiteral("deviceType"))},
        {QStringLiteral("deviceId"), textParam(params, QStringLiteral("deviceId"))},
        {QStringLiteral("registerIMFlag"), true},
        {QStringLiteral("userUuid"), account->userUuid},
        {QStringLiteral("agoraUid"), double(account->agoraUid)},
        {QStringLiteral("loginName"), account->loginName},
        {QStringLiteral("isFirst"), account->isFirst},
    });
}

QHttpServerResponse ApiRoutes::appInfo(const QHttpServerRequest &request)
{
    const QJsonObject params = ApiEnvelope::params(request);
    // Only the exact text "MAC" is accepted; "mac" is refused.
    if (textParam(params, QStringLiteral("deviceType")) != QLatin1String("MAC"))
        return refuse(QStringLiteral("暂无该设备的版本信息"));
    return ok(QJsonObject{{QStringLiteral("version"), m_state.servedVersion},
                          {QStringLiteral("deviceType"), QStringLiteral("MAC")}});
}

QHttpServerResponse ApiRoutes::courseRoom(const Account &account, const QHttpServerRequest &request)
{
    const Lesson *lesson = ownLesson(m_state, account, ApiEnvelope::params(request));
    if (!lesson)
        return noSuchLesson();
    // Ids and times are sent as doubles, since JSON numbers are held as double; sysTime is in
    // milliseconds since the epoch.
    return ok(QJsonObject{
        {QStringLiteral("commChannelId"), lesson->commChannelId},
        {QStringLiteral("signallingChannelId"), lesson->signallingChannelId},
        {QStringLiteral("recordId"), double(lesson->recordId)},
        {QStringLiteral("sysTime"), double(QDateTime::currentMSecsSinceEpoch())},
        {QStringLiteral("channelKey"), lesson->channelKey()},
        {QStringLiteral("signalingKey"), SignalingKey::forAccount(m_state.signalingSecret, account.agoraUid)},
    });
}

QHttpServerResponse ApiRoutes::courseUsers(const Account &account, const QHttpServerRequest &request)
{
    const Lesson *lesson = ownLesson(m_state, account, ApiEnvelope::params(request));
    if (!lesson)
        return noSuchLesson();
    // The student entry comes from the caller's account rather than from the lesson, and both user
    // lists are always empty.
    return ok(QJsonObject{
        {QStringLiteral("teaUser"), lesson->teacher.toJson()},
        {QStringLiteral("stuUser"), Participant{account.agoraUid, account.userName}.toJson()},
        {QStringLiteral("ccUser"), lesson->courseConsultant.toJson()},
        {QStringLiteral("crUser"), lesson->classTeacher.toJson()},
        {QStringLiteral("tsUserList"), QJsonArray()},
        {QStringLiteral("qcUserList"), QJsonArray()},
    });
}

QHttpServerResponse ApiRoutes::coursewarePages(const Account &, const QHttpServerRequest &request)
{
    const QJsonObject params = ApiEnvelope::params(request);
    const Courseware *courseware = m_state.seed.courseware(textParam(params, QStringLiteral("coursewareUuid")));
    if (!courseware)
        return refuse(QStringLiteral("课件不存在"));
    // The request URL with its query and path cleared keeps only scheme, host and port, and that
    // is the base handed to pagesJson.
    QUrl base = request.url();
    base.setQuery(QString());
    base.setPath(QString());
    return ok(CoursewareLibrary::pagesJson(*courseware, base));
}

QHttpServerResponse ApiRoutes::coursewareList(const Account &account, const QHttpServerRequest &request)
{
    const QJsonObject params = ApiEnvelope::params(request);
    const QString wanted = textParam(params, QStringLiteral("coursewareUuid"));
    QJsonArray list;
    // Only coursewares visible to the caller count. A matching "coursewareUuid" returns that one
    // item alone, not in a list. A non-empty uuid with no visible match is refused, even if
    // another account can see it. An empty uuid returns the whole visible list.
    for (const Courseware &courseware : m_state.seed.coursewares()) {
        if (!courseware.isVisibleTo(account.phone))
            continue;
        if (courseware.coursewareUuid == wanted)
            return ok(CoursewareLibrary::infoJson(courseware));
        list.append(CoursewareLibrary::infoJson(courseware));
    }
    if (!wanted.isEmpty())
        return refuse(QStringLiteral("课件不存在"));
    return ok(list);
}

QHttpServerResponse ApiRoutes::record(const Account &account, const QHttpServerRequest &request)
{
    const Lesson *lesson = ownLesson(m_state, account, ApiEnvelope::params(request));
    if (!lesson)
        return noSuchLesson();
    // Nothing is stored; the lesson's uuid and record id are echoed back.
    return ok(QJsonObject{{QStringLiteral("courseUuid"), lesson->courseUuid},
                          {QStringLiteral("recordId"), double(lesson->recordId)}});
}

QHttpServerResponse ApiRoutes::updateEndTime(const Account &account, const QHttpServerRequest &request)
{
    const Lesson *lesson = ownLesson(m_state, account, ApiEnvelope::params(request));
    if (!lesson)
        return noSuchLesson();
    // The end time is the current time in milliseconds; the lesson itself is left unchanged.
    return ok(QJsonObject{{QStringLiteral("courseUuid"), lesson->courseUuid},
                          {QStringLiteral("endTime"), double(QDateTime::currentMSecsSinceEpoch())}});
}

QHttpServerResponse ApiRoutes::feedback(const Account &account, const QHttpServerRequest &request)
{
    const QJsonObject params = ApiEnvelope::params(request);
    const QString content = textParam(params, QStringLiteral("content"));
    // Content of only whitespace counts as empty.
    if (content.trimmed().isEmpty())
        return refuse(QStringLiteral("请输入反馈意见"));
    // Length counts UTF-16 units, so an emoji made of two surrogates uses two of the 140.
    if (content.size() > kFeedbackMaxLength || hasBrokenCharacter(content))
        return refuse(QStringLiteral("反馈内容不合法"));
    // Kept in the shared state with the sender's phone; osName and version are stored as sent, or
    // empty when absent.
    m_state.feedback.append(QJsonObject{{QStringLiteral("phone"), account.phone},
                                        {QStringLiteral("content"), content},
                                        {QStringLiteral("osName"), textParam(params, QStringLiteral("osName"))},
                                        {QStringLiteral("version"), textParam(params, QStringLiteral("version"))}});
    return ok(QJsonObject{{QStringLiteral("received"), true}});
}
