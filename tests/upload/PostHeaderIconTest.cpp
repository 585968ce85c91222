/*
 * Checks how KoPostHeaderIconManager::postData hands a successful answer to its success callback:
 * text data arrives as a QString, an object becomes a KoPostHeaderModel, and a list triggers no
 * callback at all. Each case reuses one local test server with fresh network and user singletons
 * and waits for the reply to be deleted. It also checks that the failure callback never runs.
 */
#include "ApiTestServer.h"
#include "TestSupport.h"

#include "foundation/MemorySecretStore.h"
#include "home/KoPostHeaderIconManager.h"
#include "session/UserManager.h"
#include "network/NetworkClient.h"

#include <gtest/gtest.h>

namespace {

TEST(KoPostHeaderIconManager, TextAnswersPassUnchangedAndObjectAnswersBecomeModels)
{
    NetworkClient::resetForTesting();
    UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
    ApiTestServer server;
    NetworkClient::shareClient().setBaseUrl(server.baseUrl());

    const struct {
        const char *body;
        int calls;
        QString text;
        QString fileAddress;
    } cases[] = {
        {R"({"hasError":0,"data":"saved"})", 1, QStringLiteral("saved"), QString()},
        {R"({"hasError":0,"data":{"id":"9","purpose":"head","fileAddress":"f/9.png"}})", 1, QString(),
         QStringLiteral("f/9.png")},
        {R"({"hasError":0,"data":[1]})", 0, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        server.setReply(QByteArray(c.body));
        int calls = 0;
        bool done = false;
        std::optional<KoPostHeaderIconManager::Result> result;
        QPointer<QNetworkReply> reply = KoPostHeaderIconManager::postData(
            QVariantMap{{QStringLiteral("a"), 1}}, QStringLiteral("client/icon"), nullptr,
            [&](const KoPostHeaderIconManager::Result &r) {
                ++calls;
                result = r;
            },
            [&](const QString &, int) { done = true; });
        // The reply is deleted once handled, which clears the QPointer and marks the case as
        // finished.
        ASSERT_TRUE(waitUntil([&] { return reply.isNull(); }));
        EXPECT_FALSE(done);
        EXPECT_EQ(calls, c.calls);
        if (!result)
            continue;
        // The result is a variant. A case with expected text holds the QString alternative;
        // otherwise it holds the model.
        if (!c.text.isEmpty())
            EXPECT_EQ(std::get<QString>(*result), c.text);
        else
            EXPECT_EQ(std::get<KoPostHeaderModel>(*result).fileAddress, c.fileAddress);
    }
    // The relative path is sent under the server's base URL.
    EXPECT_EQ(server.lastRequest().url.path(), QStringLiteral("/client/icon"));
}

} // namespace
