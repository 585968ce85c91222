/*
 * Sends DataProcessCenter requests to a local ApiTestServer and checks how each answer becomes
 * callbacks. The tests cover the envelope rules, transport failures, JSON bodies and query
 * encoding, the token header taken from the UserManager session, model mapping, and multipart
 * upload progress. They also cover dropping callbacks whose context is gone, and answering on the
 * main thread. SetUp resets the shared NetworkClient and UserManager before each test and points
 * the client at that test's server. Outcome records what a request's callbacks saw, and
 * waitForReply waits until the reply object is destroyed.
 */
#include "ApiTestServer.h"
#include "TestSupport.h"

#include "foundation/MemorySecretStore.h"
#include "foundation/Threads.h"
#include "session/UserManager.h"
#include "network/DataProcessCenter.h"
#include "network/MultipartForm.h"
#include "network/NetworkClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThread>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// The message expected whenever a request fails at the transport level.
const QString kNetworkError = QStringLiteral("网络异常，请检查网络");

// What the callbacks of one request saw.
struct Outcome
{
    int successCalls = 0;
    int failureCalls = 0;
    bool onMainThread = true;
    QJsonValue data;
    QString message;
    // Starts at 99, the value the cases use to mean no failure callback ran.
    int kind = 99;

    // Both blocks capture this, so the Outcome must outlive the request whose callbacks it
    // records.
    DataProcessCenter::SuccessBlock success()
    {
        return [this](const QJsonValue &value, const QString &text) {
            ++successCalls;
            onMainThread = onMainThread && Threads::isMainThread();
            data = value;
            message = text;
        };
    }
    DataProcessCenter::FailureBlock failure()
    {
        return [this](const QString &text, int failureKind) {
            ++failureCalls;
            onMainThread = onMainThread && Threads::isMainThread();
            message = text;
            kind = failureKind;
        };
    }
};

// Waits until the reply has finished and been released, by which time every
// callback it would make has run.
bool waitForReply(QNetworkReply *reply)
{
    // QPointer becomes null when the reply is deleted, so the wait ends only after that deletion.
    QPointer<QNetworkReply> guard(reply);
    return waitUntil([&] { return guard.isNull(); });
}

QJsonValue json(const char *text)
{
    // Dereferences the parse result unchecked; use it only with valid JSON literals.
    return *JsonValue::parse(QByteArray(text));
}

class DataProcessCenterTest : public testing::Test
{
protected:
    // Resetting before setting the base url keeps client and session state from leaking between
    // tests; saved secrets stay in memory.
    void SetUp() override
    {
        NetworkClient::resetForTesting();
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
        NetworkClient::shareClient().setBaseUrl(server.baseUrl());
    }

    ApiTestServer server;
};

struct EnvelopeCase
{
    const char *name;
    ApiTestServer::Reply reply;
    int successCalls;
    int failureCalls;
    const char *data; // expected data as JSON, for successes
    QString message;
    int kind;
};

TEST_F(DataProcessCenterTest, TurnsEveryAnswerIntoAtMostOneCallbackByTheEnvelopeRules)
{
    using Status = QHttpServerResponder::StatusCode;
    // hasError 0 gives success with data, or the message as text when data is null or missing (5
    // becomes "5"). Code 112 gets its own kind with a null message, and other codes pass on their
    // message. Non-object bodies make no callback at all. HTTP 500, non-JSON and unaccepted
    // content types are transport failures, while a charset parameter does not block an accepted
    // type.
    const EnvelopeCase cases[] = {
        {"data", {R"({"hasError":0,"data":{"id":7}})"}, 1, 0, R"({"id":7})", QString(), 99},
        {"array data", {R"({"hasError":0,"data":[1,2]})"}, 1, 0, "[1,2]", QString(), 99},
        {"null data gives the message", {R"({"hasError":0,"data":null,"message":"ok"})"}, 1, 0, R"("ok")", QString(), 99},
        {"no data gives the message", {R"({"message":5})"}, 1, 0, R"("5")", QString(), 99},
        {"code 112", {R"({"hasError":1,"code":112,"message":"x"})"}, 0, 1, nullptr, QString(), FailureKind::RefusedCode112},
        {"other code", {R"({"hasError":1,"code":5,"message":"x"})"}, 0, 1, nullptr, "x", FailureKind::Refused},
        {"texts for numbers", {R"({"hasError":"1","code":"112"})"}, 0, 1, nullptr, QString(), FailureKind::RefusedCode112},
        {"text hasError 0", {R"({"hasError":"0","data":"d"})"}, 1, 0, R"("d")", QString(), 99},
        {"array body", {"[1,2]"}, 0, 0, nullptr, QString(), 99},
        {"bare number", {"42"}, 0, 0, nullptr, QString(), 99},
        {"bare text", {R"("hello")"}, 0, 0, nullptr, QString(), 99},
        {"empty body", {"", ""}, 0, 1, nullptr, QString(), FailureKind::EmptyResponse},
        {"500 with an envelope", {R"({"hasError":0,"data":1})", "application/json", Status::InternalServerError},
         0, 1, nullptr, kNetworkError, FailureKind::Transport},
        {"not JSON", {"<html>busy</html>", "text/html"}, 0, 1, nullptr, kNetworkError, FailureKind::Transport},
        {"unaccepted type", {R"({"hasError":0,"data":1})", "text/plain"}, 0, 1, nullptr, kNetworkError,
         FailureKind::Transport},
        {"accepted type with charset", {R"({"hasError":0,"data":1})", "text/html; charset=utf-8"}, 1, 0, "1",
         QString(), 99},
    };
    for (const EnvelopeCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply(c.reply);
        Outcome outcome;
        ASSERT_TRUE(waitForReply(DataProcessCenter::postMethodWithAPI("client/any", QVariantMap(), nullptr,
                                                                       outcome.success(), outcome.failure())));
        EXPECT_EQ(outcome.successCalls, c.successCalls);
        EXPECT_EQ(outcome.failureCalls, c.failureCalls);
        EXPECT_EQ(outcome.message, c.message);
        // QString equality treats null and empty as equal, so nullness is compared on its own.
        EXPECT_EQ(outcome.message.isNull(), c.message.isNull());
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.data)
            EXPECT_EQ(outcome.data, json(c.data));
    }
}

TEST_F(DataProcessCenterTest, TransportFailuresGiveTheNetworkErrorOnTheMainThread)
{
    SilentServer silent;
    NetworkClient::shareClient().setBaseUrl(silent.baseUrl());
    // With a 200 ms timeout, the request to the silent server ends quickly as a transport failure.
    NetworkClient::shareClient().setTimeoutMs(200);
    Outcome timedOut;
    ASSERT_TRUE(waitForReply(
        DataProcessCenter::getMethodWithAPI("slow", std::nullopt, nullptr, timedOut.success(), timedOut.failure())));
    EXPECT_EQ(timedOut.failureCalls, 1);
    EXPECT_EQ(timedOut.kind, FailureKind::Transport);
    EXPECT_EQ(timedOut.message, kNetworkError);

    QUrl closed;
    {
        QTcpServer probe;
        // Port 0 picks a free port; the probe is destroyed at the end of the block, so nothing
        // listens there and the connection is refused.
        probe.listen(QHostAddress::LocalHost, 0);
        closed = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort()));
    }
    NetworkClient::shareClient().setBaseUrl(closed);
    Outcome refused;
    ASSERT_TRUE(waitForReply(
        DataProcessCenter::postMethodWithAPI("x", std::nullopt, nullptr, refused.success(), refused.failure())));
    EXPECT_EQ(refused.failureCalls, 1);
    EXPECT_EQ(refused.kind, FailureKind::Transport);
    EXPECT_EQ(refused.successCalls, 0);
    EXPECT_TRUE(refused.onMainThread);
}

TEST_F(DataProcessCenterTest, PostSendsJsonBodyAndGetSendsTheQueryUnchanged)
{
    server.setReply(R"({"hasError":0,"data":1})");
    // The phone text holds '+', a space, '&' and '='. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold exactly, so it checks that integers survive encoding.
    const QVariantMap params{{"phone", "+86 138&x=1"}, {"count", 3}, {"big", qint64(9007199254740993)}};
    Outcome outcome;

    ASSERT_TRUE(waitForReply(
        DataProcessCenter::postMethodWithAPI("client/user/iosLogin", params, nullptr, outcome.success(), {})));
    EXPECT_EQ(server.lastRequest().url.path(), "/client/user/iosLogin");
    EXPECT_TRUE(server.lastRequest().contentType.startsWith("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(server.lastRequest().body).object();
    EXPECT_EQ(body.value("phone").toString(), "+86 138&x=1");
    EXPECT_EQ(body.value("count").toInteger(), 3);
    EXPECT_EQ(body.value("big").toInteger(), 9007199254740993);

    ASSERT_TRUE(waitForReply(
        DataProcessCenter::getMethodWithAPI("common/getAppInfo", params, nullptr, outcome.success(), {})));
    const QUrlQuery query(server.lastRequest().url);
    EXPECT_EQ(query.queryItemValue("phone", QUrl::FullyDecoded), "+86 138&x=1");
    EXPECT_EQ(query.queryItemValue("count"), "3");
    // No separate "x" item shows that the '&' in the value was escaped rather than splitting the
    // query.
    EXPECT_FALSE(query.hasQueryItem("x"));
    EXPECT_TRUE(server.lastRequest().body.isEmpty());

    // A request with no params and no callbacks sends an empty body and leaves the earlier two
    // success calls as they were.
    ASSERT_TRUE(waitForReply(DataProcessCenter::postMethodWithAPI("nothing", std::nullopt, nullptr, {}, {})));
    EXPECT_TRUE(server.lastRequest().body.isEmpty());
    EXPECT_EQ(outcome.successCalls, 2);
}

TEST_F(DataProcessCenterTest, TokenHeaderFollowsTheSession)
{
    server.setReply(R"({"hasError":0,"data":1})");
    // Sends a GET and returns the token header the server received.
    auto tokenSent = [this] {
        waitForReply(DataProcessCenter::getMethodWithAPI("h", std::nullopt, nullptr, {}, {}));
        return server.lastRequest().token;
    };
    EXPECT_EQ(tokenSent(), QByteArray(""));

    UserModel model;
    model.token = "tok-123";
    model.phone = "13800000000";
    // Saving a user with a token starts a session whose token is sent; loginOut ends it again.
    UserManager::sharedManager().saveUserInfo(model);
    EXPECT_EQ(tokenSent(), QByteArray("tok-123"));

    UserManager::sharedManager().loginOut();
    EXPECT_EQ(tokenSent(), QByteArray(""));
}

struct Lesson
{
    qint64 id = 0;
    QString name;
    KO_MODEL_FIELDS(id, name)
};

TEST_F(DataProcessCenterTest, ModelRequestsMapObjectsAndArraysAndIgnoreOtherData)
{
    using Result = DataProcessCenter::ModelResult<Lesson>;
    // A ModelResult holds either one Lesson or a list of them, depending on whether data was an
    // object or an array.
    std::optional<Result> result;
    int calls = 0;
    auto record = [&](const Result &r) {
        ++calls;
        result = r;
    };

    server.setReply(R"({"hasError":0,"data":{"id":9007199254740993,"name":"a"}})");
    ASSERT_TRUE(waitForReply(DataProcessCenter::postWithAPI<Lesson>("m", QVariantMap(), nullptr, record, {})));
    ASSERT_TRUE(result && std::holds_alternative<Lesson>(*result));
    EXPECT_EQ(std::get<Lesson>(*result).id, 9007199254740993);
    EXPECT_EQ(std::get<Lesson>(*result).name, "a");

    server.setReply(R"({"hasError":0,"data":[{"id":1},{"id":"2"}]})");
    ASSERT_TRUE(waitForReply(DataProcessCenter::getWithAPI<Lesson>("m", std::nullopt, nullptr, record, {})));
    ASSERT_TRUE(std::holds_alternative<QList<Lesson>>(*result));
    const QList<Lesson> lessons = std::get<QList<Lesson>>(*result);
    ASSERT_EQ(lessons.size(), 2);
    EXPECT_EQ(lessons[1].id, 2);

    server.setReply(R"({"hasError":0,"message":"no data"})");
    ASSERT_TRUE(waitForReply(DataProcessCenter::postWithAPI<Lesson>("m", QVariantMap(), nullptr, record, {})));
    // Data that is missing does not call the model block, so the count stays at two.
    EXPECT_EQ(calls, 2);

    Outcome refused;
    server.setReply(R"({"hasError":1,"code":3,"message":"no"})");
    ASSERT_TRUE(waitForReply(
        DataProcessCenter::postWithAPI<Lesson>("m", QVariantMap(), nullptr, record, refused.failure())));
    EXPECT_EQ(refused.message, "no");
    EXPECT_EQ(refused.kind, FailureKind::Refused);
}

TEST_F(DataProcessCenterTest, MultipartPostReportsProgressAndArrivesWhole)
{
    server.setReply(R"({"hasError":0,"data":"stored"})");
    // The byte pattern lets the test find the whole file inside the multipart body.
    QByteArray file(2 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char((i * 131) % 251);
    QList<std::pair<qint64, qint64>> reports;
    Outcome outcome;

    QNetworkReply *reply = DataProcessCenter::postMethodWithAPI(
        "courseware/uploadFile", QVariantMap{{"token", "t1"}}, nullptr,
        [&](QHttpMultiPart &form) { MultipartForm::appendFile(form, "originalFile", "a.bin", "application/octet-stream", file); },
        [&](qint64 done, qint64 total) { reports.append({done, total}); }, outcome.success(), outcome.failure());
    ASSERT_TRUE(waitForReply(reply));

    EXPECT_EQ(outcome.data, QJsonValue("stored"));
    ASSERT_FALSE(reports.isEmpty());
    // The total exceeds the file's size because of the boundaries and the token field, and the
    // last report covers all of it.
    EXPECT_GT(reports.last().second, file.size());
    EXPECT_EQ(reports.last().first, reports.last().second);
    const QByteArray &body = server.lastRequest().body;
    EXPECT_TRUE(server.lastRequest().contentType.startsWith("multipart/form-data"));
    EXPECT_NE(body.indexOf(file), -1);
    EXPECT_NE(body.indexOf("name=\"originalFile\"; filename=\"a.bin\""), -1);
    // The token from the params becomes a form field of its own beside the file.
    EXPECT_NE(body.indexOf("name=\"token\"\r\n\r\nt1\r\n"), -1);
}

TEST_F(DataProcessCenterTest, CallbacksAreDroppedOnceTheirContextIsGone)
{
    server.setReply(R"({"hasError":1,"code":5,"message":"x"})");
    Outcome outcome;
    auto *context = new QObject;
    QNetworkReply *reply =
        DataProcessCenter::postMethodWithAPI("x", QVariantMap(), context, outcome.success(), outcome.failure());
    // The context is deleted while the request runs; the server still gets it, but the failure
    // block is dropped.
    delete context;
    ASSERT_TRUE(waitForReply(reply));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(outcome.failureCalls, 0);
}

TEST_F(DataProcessCenterTest, RequestStartedOffTheMainThreadAnswersOnTheMainThread)
{
    server.setReply(R"({"hasError":0,"data":1})");
    Outcome outcome;
    outcome.onMainThread = true;
    // Set to a non-null value so the later check shows that the call really returned null.
    QNetworkReply *returned = reinterpret_cast<QNetworkReply *>(1);
    std::unique_ptr<QThread> worker(QThread::create([&] {
        returned = DataProcessCenter::getMethodWithAPI("x", std::nullopt, nullptr, outcome.success(), {});
    }));
    worker->start();
    worker->wait();
    // A request started off the main thread returns no reply, yet its success block still runs on
    // the main thread.
    EXPECT_EQ(returned, nullptr);
    ASSERT_TRUE(waitUntil([&] { return outcome.successCalls == 1; }));
    EXPECT_TRUE(outcome.onMainThread);
}

TEST(KQPostDataTest, PairsKeysWithValuesOnlyWhenTheListsMatch)
{
    // Keys and values pair up by position. Lists of unequal length give an empty optional, while
    // two empty lists give an empty map rather than a failure.
    const RequestParams params = KQPostData::splitekeyArray({"a", "b"}, {1, "x"});
    ASSERT_TRUE(params);
    EXPECT_EQ(*params, (QVariantMap{{"a", 1}, {"b", "x"}}));
    EXPECT_FALSE(KQPostData::splitekeyArray({"a", "b", "c"}, {1, 2}));
    EXPECT_EQ(KQPostData::splitekeyArray({}, {}), QVariantMap());
}

} // namespace
