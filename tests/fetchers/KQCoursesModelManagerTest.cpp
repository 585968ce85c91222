/*
 * Tests the course fetchers of KQCoursesModelManager in two ways: against ApiTestServer, which
 * answers every request with one canned reply, and against a local development service whose
 * request log is read back at the end. Before each test the fixture resets the user and network
 * singletons and points the shared client at its own server, so no token or base URL carries over
 * from an earlier test. Each fetcher takes a parameter map, a context object and success and
 * failure blocks. The tests count how often each block runs, which shows which reply shapes reach
 * which block and which reach none. recordParameters is checked on its own, with no network.
 */
#include "ApiTestServer.h"
#include "DevServiceProcess.h"
#include "TestSupport.h"

#include "courses/KQCoursesModelManager.h"
#include "foundation/MemorySecretStore.h"
#include "session/UserManager.h"
#include "network/NetworkClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FetcherTest : public testing::Test
{
protected:
    // Gives every test a fresh user store held in memory and a fresh shared client aimed at this
    // fixture's server.
    void SetUp() override
    {
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
        NetworkClient::resetForTesting();
        NetworkClient::shareClient().setBaseUrl(server.baseUrl());
    }

    // Runs the requests of start against the server's reply. With delivered,
    // waits until it holds (the reply reached its callback); without, the
    // reply should call nothing, and a late call still shows in the counts
    // that a later delivered reply is checked with.
    template <class Start>
    void run(const QByteArray &reply, Start start, const std::function<bool()> &delivered = {}, int requests = 1)
    {
        server.setReply(reply);
        // The server's count keeps growing across calls, so run waits for `requests` more than it
        // had before start, not for an absolute number.
        const int before = server.requestCount();
        start();
        ASSERT_TRUE(waitUntil([&] { return server.requestCount() >= before + requests; }));
        // A delivered condition that never holds ends the test here through ASSERT; without one,
        // the 100 ms wait gives a wrongly called block time to show in the counts.
        if (delivered)
            ASSERT_TRUE(waitUntil(delivered));
        else
            QTest::qWait(100);
    }

    ApiTestServer server;
    QObject context;
    int successes = 0;
    int failures = 0;
    QString failureMessage;
    // Starts at 99 so that a check against a real kind can pass only if the failure block set it.
    int failureKind = 99;
    KQCoursesModelManager::FailureBlock failure()
    {
        // Each call returns a new block that records into this fixture through `this`; it counts
        // calls and keeps only the last message and kind.
        return [this](const QString &message, int kind) {
            ++failures;
            failureMessage = message;
            failureKind = kind;
        };
    }
};

TEST_F(FetcherTest, RoomIsMappedFromAnObjectAndAnythingElseCallsNothing)
{
    KQLivingClassInfo room;
    auto fetch = [&] {
        KQCoursesModelManager::handleClassInfoWithParam(
            {{"courseUuid", "c-1"}}, &context,
            [&](const KQLivingClassInfo &info) {
                ++successes;
                room = info;
            },
            failure());
    };
    // sysTime arrives as a string and recordId lies above the 32-bit range; the checks show that
    // both end up in 64-bit fields.
    run(R"({"hasError":0,"data":{"commChannelId":"rtc-1","recordId":3000000000,"sysTime":"1527854400000"}})", fetch,
        [&] { return successes == 1; });
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(room.commChannelId, "rtc-1");
    EXPECT_EQ(room.recordId, 3000000000ULL);
    EXPECT_EQ(room.sysTime, 1527854400000LL);
    // The room is fetched from this path, with courseUuid sent in a JSON body.
    EXPECT_EQ(server.lastRequest().url.path(), "/client/course/iosGetCourseRoom");
    EXPECT_EQ(QJsonDocument::fromJson(server.lastRequest().body).object().value("courseUuid").toString(), "c-1");

    // An array, a reply without data and a string all call neither block, which is why run gets no
    // delivered condition here.
    for (const QByteArray &reply : {QByteArray(R"({"hasError":0,"data":[1]})"), QByteArray(R"({"hasError":0,"message":"无数据"})"),
                                    QByteArray(R"({"hasError":0,"data":"x"})")})
        run(reply, fetch);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);

    // hasError 1 calls the failure block with kind 2, and with an empty message when the reply has
    // none.
    run(R"({"hasError":1,"code":112})", fetch, [&] { return failures == 1; });
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(failureKind, 2);
    EXPECT_TRUE(failureMessage.isEmpty());
}

TEST_F(FetcherTest, PageListsAndCoursewareListsTakeOnlyTheirShape)
{
    // Seeded with one element, so an empty list afterwards can only come from the success block
    // replacing it.
    QList<KoCoursewarePageInfoPtr> pages{std::make_shared<KoCoursewarePageInfo>()};
    auto fetchPages = [&] {
        KQCoursesModelManager::handleCourseWareImagesWithParam({{"coursewareUuid", "w"}}, &context,
                                                               [&](const QList<KoCoursewarePageInfoPtr> &list) {
                                                                   ++successes;
                                                                   pages = list;
                                                               },
                                                               failure());
    };
    run(R"({"hasError":0,"data":[]})", fetchPages, [&] { return successes == 1; });
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(pages.isEmpty());
    // An object where a list is expected calls nothing, so successes stays at 1.
    run(R"({"hasError":0,"data":{"a":1}})", fetchPages);
    EXPECT_EQ(successes, 1);
    // A caller that asks is told of data that is not a list.
    int notLists = 0;
    // With the optional fifth argument given, data that is not a list is reported through it and
    // not ignored.
    run(R"({"hasError":0,"data":"x"})", [&] {
        KQCoursesModelManager::handleCourseWareImagesWithParam(
            {{"coursewareUuid", "w"}}, &context, [&](const QList<KoCoursewarePageInfoPtr> &) { ++successes; },
            failure(), [&] { ++notLists; });
    }, [&] { return notLists == 1; });
    EXPECT_EQ(notLists, 1);
    EXPECT_EQ(successes, 1);

    int lists = 0, infos = 0;
    auto fetchBoth = [&] {
        // Both fetchers go out on the same reply, so run waits for two requests; their failure
        // blocks are empty.
        KQCoursesModelManager::handleCourseWareListWithParam({}, &context, [&](const QList<KoCoursewareInfoPtr> &) { ++lists; }, {});
        KQCoursesModelManager::handleCourseWareInfoWithParam({}, &context, [&](const KoCoursewareInfoPtr &info) { infos += info != nullptr; }, {});
    };
    // An array reply satisfies the list fetcher and an object reply satisfies the info fetcher;
    // after both replies each count is 1.
    run(R"({"hasError":0,"data":[{},{}]})", fetchBoth, [&] { return lists == 1; }, 2);
    run(R"({"hasError":0,"data":{}})", fetchBoth, [&] { return infos == 1; }, 2);
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(infos, 1);
}

TEST(RecordParameters, IdleLimitIsTheServerTimeToTheLessonEnd)
{
    CourseModel lesson = ModelMapper::fromJson<CourseModel>(JsonValue::parse(R"({
        "courseUuid": "c-1", "value": {"courseDate": "2018-06-01", "startTime": "19:30", "endTime": "20:15"}})")->toObject());
    KQLivingClassInfo room;
    room.recordId = 42;
    room.commChannelId = "rtc";
    room.signallingChannelId = "sig";
    // Worked: the lesson ends at 20:15 and the server clock reads 19:50 at UTC+8, so the limit is
    // 25 minutes, 1500 seconds; these expectations hold only if the lesson's times are read at
    // that offset.
    const qint64 serverAt1950 = QDateTime(QDate(2018, 6, 1), QTime(19, 50), QTimeZone(8 * 3600)).toMSecsSinceEpoch();

    struct Case {
        qint64 sysTime;
        const char *idle;
    };
    // 500 ms later is 1499.5 s, expected 1499, and 1 ms past the end is -0.001 s, expected 0, so
    // the seconds are cut toward zero; 100 s past the end gives -100, so the limit is not clamped
    // at zero.
    for (const Case &c : {Case{serverAt1950, "1500"}, Case{serverAt1950 + 500, "1499"}, Case{serverAt1950 + 1500 * 1000 + 1, "0"},
                          Case{serverAt1950 + 1600 * 1000, "-100"}}) {
        room.sysTime = c.sysTime;
        const QVariantMap params = KQCoursesModelManager::recordParameters(lesson, room, 5000000000ULL, 1);
        EXPECT_EQ(params.value("idleLimitSec").toString(), QString::fromLatin1(c.idle));
        EXPECT_EQ(params.value("recordId").toString(), "42");
        // 5000000000 is beyond 32 bits, so the uid has to pass through as a 64-bit value to come
        // back with all its digits.
        EXPECT_EQ(params.value("recordRoleUid").toString(), "5000000000");
        EXPECT_EQ(params.value("recordRole").toString(), "1");
        EXPECT_EQ(params.value("courseUuid").toString(), "c-1");
        EXPECT_EQ(params.value("commChannelId").toString(), "rtc");
        EXPECT_EQ(params.value("signallingChannelId").toString(), "sig");
    }

    // With an empty courseUuid the key is left out of the map, not sent empty.
    CourseModel noUuid = lesson;
    noUuid.courseUuid = QString();
    EXPECT_FALSE(KQCoursesModelManager::recordParameters(noUuid, room, 1, 1).contains("courseUuid"));
}

TEST(FetchersLocalService, EachFetcherReachesItsPathWithItsParametersAndMapsTheAnswer)
{
    DevServiceProcess service;
    QString errorText;
    // The development service runs as a child process; if it fails to start, the test stops and
    // reports its error text.
    ASSERT_TRUE(service.start(&errorText)) << errorText.toStdString();
    UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
    // The token from logging in to the service is stored, so the fetchers' requests carry it.
    UserManager::sharedManager().setToken(service.login());
    NetworkClient::resetForTesting();
    NetworkClient::shareClient().setBaseUrl(service.url(QStringLiteral("/")));
    // Empties the service's request log, so the log read at the end holds only the five calls made
    // below.
    service.get(QStringLiteral("/__control/clear"));
    QObject context;
    // Any call to a failure block fails the test and reports its message and kind.
    auto noFailure = [](const QString &message, int kind) {
        ADD_FAILURE() << "failed: " << message.toStdString() << " kind " << kind;
    };

    QList<KoCoursewareInfoPtr> list;
    KQCoursesModelManager::handleCourseWareListWithParam(
        {}, &context, [&](const QList<KoCoursewareInfoPtr> &answer) { list = answer; }, noFailure);
    ASSERT_TRUE(waitUntil([&] { return !list.isEmpty(); }));
    EXPECT_EQ(list.first()->coursewareUuid, "cw-3001");

    KoCoursewareInfoPtr info;
    KQCoursesModelManager::handleCourseWareInfoWithParam(
        {{"coursewareUuid", "cw-3002"}}, &context, [&](const KoCoursewareInfoPtr &answer) { info = answer; }, noFailure);
    ASSERT_TRUE(waitUntil([&] { return info != nullptr; }));
    EXPECT_EQ(info->coursewareName, "英语阅读训练");

    QList<KoCoursewarePageInfoPtr> pages;
    KQCoursesModelManager::handleCourseWareImagesWithParam(
        {{"coursewareUuid", "cw-3001"}}, &context, [&](const QList<KoCoursewarePageInfoPtr> &answer) { pages = answer; },
        noFailure);
    ASSERT_TRUE(waitUntil([&] { return !pages.isEmpty(); }));
    EXPECT_EQ(pages.size(), 5);
    EXPECT_FALSE(pages.first()->imageUrl.isEmpty());

    CourseModel lesson;
    lesson.courseUuid = QStringLiteral("course-1001");
    std::optional<KQLivingClassInfo> room;
    KQCoursesModelManager::handleClassInfoWithParam(
        {{"courseUuid", lesson.courseUuid}}, &context, [&](const KQLivingClassInfo &answer) { room = answer; },
        noFailure);
    ASSERT_TRUE(waitUntil([&] { return room.has_value(); }));
    QJsonValue recorded;
    // The record call is built from the lesson and the room that the previous fetch returned,
    // which is why the fetches run one after another.
    KQCoursesModelManager::startRecordServicesWith(
        lesson, *room, &context, [&](const QJsonValue &data) { recorded = data; }, noFailure);
    ASSERT_TRUE(waitUntil([&] { return recorded.isObject(); }));
    EXPECT_EQ(recorded.toObject().value("recordId").toDouble(), 5001);

    // What the service saw, in order: each path with its parameters.
    QList<QPair<QString, QJsonObject>> seen;
    // Reads back the path and parameters of each request the service recorded, in the order they
    // arrived.
    for (const QJsonValue &entry : service.get(QStringLiteral("/__control/requests")).json().value("requests").toArray())
        seen.append({entry.toObject().value("path").toString(), entry.toObject().value("params").toObject()});
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0].first, "/client/courseware/getCoursewareListByJson");
    // The list and the single courseware share one path; only the coursewareUuid parameter tells
    // them apart.
    EXPECT_EQ(seen[0].second, QJsonObject());
    EXPECT_EQ(seen[1].first, "/client/courseware/getCoursewareListByJson");
    EXPECT_EQ(seen[1].second, QJsonObject({{"coursewareUuid", "cw-3002"}}));
    EXPECT_EQ(seen[2].first, "/client/courseware/iosGetCoursewareImageList");
    EXPECT_EQ(seen[2].second, QJsonObject({{"coursewareUuid", "cw-3001"}}));
    EXPECT_EQ(seen[3].first, "/client/course/iosGetCourseRoom");
    EXPECT_EQ(seen[4].first, "/client/course/record");
    const QJsonObject record = seen[4].second;
    EXPECT_EQ(record.value("courseUuid").toString(), "course-1001");
    // Every record value reaches the service as a string, recordId and the role fields included.
    EXPECT_EQ(record.value("recordId").toString(), "5001");
    EXPECT_EQ(record.value("commChannelId").toString(), "rtc-course-1001");
    EXPECT_EQ(record.value("signallingChannelId").toString(), "sig-course-1001");
    EXPECT_TRUE(record.value("recordRoleUid").isString());
    EXPECT_TRUE(record.value("recordRole").isString());
    EXPECT_TRUE(record.value("idleLimitSec").isString());
    // Resets the shared client so that no later test keeps a base URL pointing at this service.
    NetworkClient::resetForTesting();
}

} // namespace
