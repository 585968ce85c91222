#include "TestSupport.h"

#include "foundation/KeychainSecretStore.h"

#include <gtest/gtest.h>

namespace {

// Talks to a real keyring service. It runs only where the test set-up started
// a private session bus with an unlocked keyring (with-keyring.sh), so that it
// never touches a developer's own keyring.
TEST(KeychainSecretStoreTest, WritesReadsAndRemovesInTheDesktopKeyring)
{
    if (qEnvironmentVariable("VANTIKO_TEST_KEYRING") != "1")
        GTEST_SKIP() << "no private keyring service for this run";

    KeychainSecretStore store(QStringLiteral("vantiko-student-test"));
    std::optional<bool> written;
    store.writeSecret("password", "s3cret pw", nullptr, [&](bool ok) { written = ok; });
    ASSERT_TRUE(waitUntil([&] { return written.has_value(); }, 20000));
    if (!*written && !store.isAvailable())
        GTEST_SKIP() << "no keyring service answers";
    ASSERT_TRUE(*written);

    auto read = [&store] {
        std::optional<std::optional<QString>> answer;
        store.readSecret("password", nullptr, [&](const std::optional<QString> &secret) { answer = secret; });
        waitUntil([&] { return answer.has_value(); }, 20000);
        return answer.value_or(QStringLiteral("<no answer>"));
    };
    EXPECT_EQ(read(), std::optional<QString>("s3cret pw"));

    std::optional<bool> removed;
    store.removeSecret("password", nullptr, [&](bool ok) { removed = ok; });
    ASSERT_TRUE(waitUntil([&] { return removed.has_value(); }, 20000));
    EXPECT_TRUE(*removed);
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(store.isAvailable());
}

// No address, and the address a session sets to say that it has no bus: the
// store asks no keyring (which could start a bus) and answers at once.
TEST(KeychainSecretStoreTest, WithoutSessionBusKeepsNothingAndAnswersAtOnce)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    for (const char *address : {static_cast<const char *>(nullptr), "disabled:"}) {
        SCOPED_TRACE(address ? address : "no address");
        if (address)
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        KeychainSecretStore store(QStringLiteral("vantiko-student-test"));
        if (bus.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus);

        EXPECT_FALSE(store.isAvailable());
        std::optional<bool> written;
        std::optional<std::optional<QString>> read;
        store.writeSecret("password", "pw", nullptr, [&](bool ok) { written = ok; });
        store.readSecret("password", nullptr, [&](const std::optional<QString> &secret) { read = secret; });
        ASSERT_TRUE(waitUntil([&] { return written && read; }));
        EXPECT_FALSE(*written);
        EXPECT_EQ(*read, std::nullopt);
    }
}

} // namespace
