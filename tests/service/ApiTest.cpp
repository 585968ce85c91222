/*
 * Drives the local service over HTTP through the shared fixture, covering the signed login, the
 * session token that guards lesson and feedback requests, the shapes of room, participant and
 * courseware answers, and the __control paths that change or inspect the service. ServiceFixture
 * starts a new service with its own temporary data folder for every test, so versions, refusals
 * and stored feedback set by one test never reach another. Answers are JSON envelopes with
 * hasError, code, message and data; most checks read those members, and dataOf unwraps data.
 */
#include "ServiceFixture.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>

namespace {

using Reply = DevServiceProcess::Reply;

// QJsonValue::toObject gives an empty object when data is missing or not an object, such as the
// null data of a refused request, so callers get empty values instead of a crash.
QJsonObject dataOf(const Reply &reply)
{
    return reply.json().value(QStringLiteral("data")).toObject();
}

class LoginTest : public ServiceFixture
{
};

// A signed login answers with every user member and a token; a second login through the fixture's
// login() must get a different token, so each login issues a new one.
TEST_F(LoginTest, SignedLoginAnswersEveryUserModelMemberWithAFreshToken)
{
    // The arguments are phone, password, signing word and a stamp in Unix seconds; signing with
    // the current time keeps the stamp inside the accepted window.
    const auto params = DevServiceProcess::loginParams("13800000001", "123456", "devkey",
                                                       QDateTime::currentSecsSinceEpoch());
    const Reply first = service().postJson("client/user/iosLogin", params);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.json().value("hasError").toInt(), 0);
    const QJsonObject user = dataOf(first);
    // Presence only: the lines below pin values just for members whose expected value is fixed.
    for (const char *member : {"token", "userName", "userType", "phone", "password", "deviceType", "deviceId",
                               "registerIMFlag", "userUuid", "agoraUid", "loginName", "isFirst"})
        EXPECT_TRUE(user.contains(member)) << member;
    EXPECT_EQ(user.value("phone").toString(), "13800000001");
    EXPECT_EQ(user.value("agoraUid").toInteger(), 200001);
    EXPECT_TRUE(user.value("password").toString().isEmpty()) << "the answer never carries the password";
    EXPECT_FALSE(user.value("token").toString().isEmpty());

    const QString second = service().login();
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(second, user.value("token").toString());
}

// Only the stamp that is 240 seconds old is accepted, so the age tolerance lies between 240 and
// 360 seconds; a stamp 360 seconds ahead is refused too.
TEST_F(LoginTest, RefusesWronglySignedOrStaleLogins)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    struct Case
    {
        const char *name;
        QJsonObject params;
        bool accepted;
    };
    // Signed with now but sent with now + 1: now + 1 alone would fall within the window, so a
    // refusal shows that the signature covers the timestamp.
    QJsonObject stampMismatch = DevServiceProcess::loginParams("13800000001", "123456", "devkey", now);
    stampMismatch["timestamp"] = QString::number(now + 1);
    const Case cases[] = {
        {"four minutes old", DevServiceProcess::loginParams("13800000001", "123456", "devkey", now - 240), true},
        {"wrong password", DevServiceProcess::loginParams("13800000001", "654321", "devkey", now), false},
        {"wrong signing word", DevServiceProcess::loginParams("13800000001", "123456", "nokeys", now), false},
        {"unknown phone", DevServiceProcess::loginParams("13900000009", "123456", "devkey", now), false},
        {"six minutes old", DevServiceProcess::loginParams("13800000001", "123456", "devkey", now - 360), false},
        {"six minutes ahead", DevServiceProcess::loginParams("13800000001", "123456", "devkey", now + 360), false},
        {"timestamp not the signed one", stampMismatch, false},
    };
    for (const Case &c : cases) {
        const Reply reply = service().postJson("client/user/iosLogin", c.params);
        const QJsonObject answer = reply.json();
        if (c.accepted) {
            EXPECT_EQ(answer.value("hasError").toInt(), 0) << c.name;
            EXPECT_FALSE(dataOf(reply).value("token").toString().isEmpty()) << c.name;
        } else {
            EXPECT_EQ(answer.value("hasError").toInt(), 1) << c.name;
            // Code 112 is the session-token refusal checked in LessonApiTest; a bad login must use
            // another code so the two cases stay apart.
            EXPECT_NE(answer.value("code").toInt(), 112) << c.name;
            EXPECT_FALSE(answer.value("message").toString().isEmpty()) << c.name;
            // A refusal carries null data, so dataOf would give an empty object for it.
            EXPECT_TRUE(answer.value("data").isNull()) << c.name;
        }
    }
}

class LessonApiTest : public ServiceFixture
{
};

// Every guarded post is tried with an empty token and a made-up one, and each must answer hasError
// 1 with code 112; the GET of common/getCourseUserList is checked the same way.
TEST_F(LessonApiTest, RequestsThatNeedASessionRefuseAWrongTokenWithCode112)
{
    const QString token = service().login();
    ASSERT_FALSE(token.isEmpty());
    const QJsonObject lesson{{"courseUuid", "course-1001"}};
    const char *posts[] = {"client/course/iosGetCourseRoom", "client/courseware/iosGetCoursewareImageList",
                           "client/courseware/getCoursewareListByJson", "client/course/record",
                           "client/course/updateEndTime", "client/user/iosUserFeedback"};
    for (const char *path : posts) {
        for (const QString &wrong : {QString(), QStringLiteral("not-a-token")}) {
            const QJsonObject answer = service().postJson(path, lesson, wrong).json();
            EXPECT_EQ(answer.value("hasError").toInt(), 1) << path;
            EXPECT_EQ(answer.value("code").toInt(), 112) << path;
        }
    }
    EXPECT_EQ(service().get("common/getCourseUserList?courseUuid=course-1001", "bad").json().value("code").toInt(), 112);

    // The right token opens the student's own lessons only.
    EXPECT_EQ(service().postJson("client/course/iosGetCourseRoom", lesson, token).json().value("hasError").toInt(), 0);
    // The token is valid but course-2001 is not this student's lesson, so the request is refused
    // with some code other than 112, since the session itself is fine.
    const QJsonObject other =
        service().postJson("client/course/iosGetCourseRoom", {{"courseUuid", "course-2001"}}, token).json();
    EXPECT_EQ(other.value("hasError").toInt(), 1);
    EXPECT_NE(other.value("code").toInt(), 112);
}

TEST_F(LessonApiTest, RoomParticipantsAndCoursewarePagesCarryWhatTheClientReads)
{
    const QString token = service().login();
    // Read in milliseconds before the request, so a sysTime the service takes while answering must
    // be at least this value.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QJsonObject room =
        dataOf(service().postJson("client/course/iosGetCourseRoom", {{"courseUuid", "course-1001"}}, token));
    for (const char *member : {"commChannelId", "signallingChannelId", "channelKey", "signalingKey"})
        EXPECT_FALSE(room.value(member).toString().isEmpty()) << member;
    EXPECT_GT(room.value("recordId").toInteger(), 0);
    EXPECT_GE(room.value("sysTime").toInteger(), before);

    const QJsonObject users = dataOf(service().get("common/getCourseUserList?courseUuid=course-1001", token));
    EXPECT_EQ(users.value("stuUser").toObject().value("agoraUid").toInteger(), 200001);
    for (const char *role : {"teaUser", "ccUser", "crUser"}) {
        EXPECT_GT(users.value(role).toObject().value("agoraUid").toInteger(), 0) << role;
        EXPECT_FALSE(users.value(role).toObject().value("name").toString().isEmpty()) << role;
    }

    // cw-3001 is expected to have five pages numbered from 1, so index 2 holds pageNum 3.
    const QJsonArray pages = service()
                                 .postJson("client/courseware/iosGetCoursewareImageList",
                                           {{"coursewareUuid", "cw-3001"}}, token)
                                 .json()
                                 .value("data")
                                 .toArray();
    ASSERT_EQ(pages.size(), 5);
    const QJsonObject third = pages.at(2).toObject();
    EXPECT_EQ(third.value("pageNum").toInt(), 3);
    // The list's imageUrl is fetched directly, and the decoded PNG's size must equal the width and
    // height the list reports for that page.
    const Reply image = service().get(third.value("imageUrl").toString());
    ASSERT_EQ(image.status, 200);
    const QImage picture = QImage::fromData(image.body, "PNG");
    EXPECT_EQ(picture.size(), QSize(third.value("width").toInt(), third.value("height").toInt()));
}

// The version starts at the --app-version the fixture passes (1.0.0) and changes through
// __control/version. The request log must then show the feedback post with its method, token
// header and params.
TEST_F(LessonApiTest, ControlPathChangesTheServedVersionAndListsReceivedRequests)
{
    // Reads the version again on each call, so the two checks see the values before and after the
    // control call.
    const auto version = [this] {
        return dataOf(service().get("common/getAppInfo?deviceType=MAC&userType=student")).value("version").toString();
    };
    EXPECT_EQ(version(), "1.0.0");
    ASSERT_EQ(service().get("__control/version?value=9.9.9").status, 200);
    EXPECT_EQ(version(), "9.9.9");

    const QString token = service().login();
    service().postJson("client/user/iosUserFeedback", {{"content", "很好"}, {"osName", "OSX"}}, token);
    const QJsonArray requests = service().get("__control/requests").json().value("requests").toArray();
    QJsonObject feedback;
    // The last matching entry wins; if none matches, feedback stays empty and the three checks
    // below fail on empty values.
    for (const auto &entry : requests)
        if (entry.toObject().value("path").toString() == "/client/user/iosUserFeedback")
            feedback = entry.toObject();
    EXPECT_EQ(feedback.value("method").toString(), "POST");
    EXPECT_EQ(feedback.value("headers").toObject().value("token").toString(), token);
    EXPECT_EQ(feedback.value("params").toObject().value("content").toString(), "很好");
    // Control calls are not logged: the earlier __control/version call must not appear.
    for (const auto &entry : requests)
        EXPECT_FALSE(entry.toObject().value("path").toString().startsWith("/__control/"));
}

// A refusal set through __control/refuse applies to exactly one answer. The first record post
// fails with the given message and the next one succeeds.
TEST_F(LessonApiTest, ControlPathRefusesTheNextAnswerOfAnApiOnceAndMovesTheEndOfTheLessonOfNow)
{
    const QString token = service().login();
    const QJsonObject lesson{{"courseUuid", "course-1001"}};
    // The message goes percent-encoded in the query, and the refused answer must carry the decoded
    // text checked below.
    ASSERT_EQ(service().get("__control/refuse?api=client/course/record&message=%E5%BD%95%E5%88%B6%E5%A4%B1%E8%B4%A5").status, 200);
    const QJsonObject refused = service().postJson("client/course/record", lesson, token).json();
    EXPECT_EQ(refused.value("hasError").toInt(), 1);
    EXPECT_EQ(refused.value("message").toString(), QStringLiteral("录制失败"));
    EXPECT_EQ(service().postJson("client/course/record", lesson, token).json().value("hasError").toInt(), 0);

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // endIn=4 moves each listed lesson's end to a whole minute at least four minutes ahead. For
    // example, before = 10:00:30.000 gives an end of 10:05:00, which passes all three checks; the
    // extra 1000 ms allows for the time between reading before and the service reading its clock.
    const QJsonArray moved = service().get("__control/lesson?endIn=4").json().value("lessons").toArray();
    QStringList courses;
    for (const QJsonValue &entry : moved) {
        courses.append(entry.toObject().value("courseUuid").toString());
        const qint64 endMs = qint64(entry.toObject().value("endMs").toDouble());
        EXPECT_EQ(endMs % 60000, 0);
        EXPECT_GE(endMs, before + 4 * 60000);
        EXPECT_LE(endMs, before + 5 * 60000 + 1000);
    }
    // Both lessons come back in this order, course-2001 included, although the token's student
    // cannot open it.
    EXPECT_EQ(courses, (QStringList{"course-1001", "course-2001"}));
    // A non-numeric endIn is a bad request (400), not an empty list.
    EXPECT_EQ(service().get("__control/lesson?endIn=x").status, 400);
}

} // namespace

namespace {

class FeedbackApiTest : public ServiceFixture
{
};

// Length is counted in UTF-16 units: 140 'a's pass and 141 fail, while 138 'a's plus one emoji (a
// surrogate pair, two units) make 140 and pass. Lone surrogates and the replacement character are
// refused as broken characters.
TEST_F(FeedbackApiTest, StoresTextsOfUpTo140UnitsAndRefusesLongerOnesAndHalfCharacters)
{
    const QString token = service().login();
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case
    {
        const char *name;
        QByteArray body; // JSON, so a lone surrogate can travel as an escape
        bool stored;
    };
    const QByteArray a139(139, 'a');
    const QList<Case> cases = {
        {"140 units", "{\"content\":\"" + QByteArray(140, 'a') + "\"}", true},
        {"139 units and a whole emoji", "{\"content\":\"" + QByteArray(138, 'a') + emoji.toUtf8() + "\"}", true},
        {"141 units", "{\"content\":\"" + QByteArray(141, 'a') + "\"}", false},
        {"a lone high surrogate", "{\"content\":\"" + a139 + "\\ud83d\"}", false},
        {"a lone low surrogate", "{\"content\":\"x\\ude00y\"}", false},
        {"a replacement character", "{\"content\":\"x\xEF\xBF\xBDy\"}", false},
    };
    int stored = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built by hand instead of postJson so the body bytes, escapes included, go out exactly as
        // written.
        QNetworkRequest request(service().url("client/user/iosUserFeedback"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("token", token.toUtf8());
        const QJsonObject answer = service().send(request, "POST", c.body).json();
        EXPECT_EQ(answer.value("hasError").toInt() == 0, c.stored) << answer.value("message").toString().toStdString();
        stored += c.stored ? 1 : 0;
        // After each case the stored count must equal the number of accepted cases so far, which
        // shows that a refused text is never stored.
        EXPECT_EQ(service().get("__control/feedback").json().value("feedback").toArray().size(), stored);
    }
}

TEST_F(FeedbackApiTest, TheWebSiteOffersThePhoneAppPageTheAboutCodeLeadsTo)
{
    // The site root and its download page must both answer 200, and the page must contain the
    // phone-app text.
    for (const char *path : {"site", "site/download.html"}) {
        const Reply reply = service().get(path);
        EXPECT_EQ(reply.status, 200) << path;
    }
    EXPECT_TRUE(QString::fromUtf8(service().get("site/download.html").body).contains(QStringLiteral("手机app")));
}

} // namespace
