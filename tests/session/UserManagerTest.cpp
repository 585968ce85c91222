/*
 * Tests the UserManager session singleton: how signing in saves the user's details to QSettings
 * and passes the token to NetworkClient, how signing out clears the session, and how the
 * remembered password is kept only in the secret store. SetUp clears QSettings and replaces the
 * singleton's store with an empty MemorySecretStore, so every test starts like a fresh install.
 * Reading the password back is asynchronous, so helpers run the event loop until the callback or
 * signal arrives. A restart is simulated by building a second UserManager over a copy of the
 * current store.
 */
#include "TestSupport.h"

#include "foundation/MemorySecretStore.h"
#include "session/UserManager.h"
#include "network/NetworkClient.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// The non-empty token is what makes saveUserInfo count this model as a sign-in; with the token
// cleared, the whole model is ignored.
UserModel signedInModel()
{
    UserModel model;
    model.token = "tok";
    model.phone = "13812345678";
    model.loginName = "li";
    model.userName = "李雷";
    // 4294967297 is 2^32 + 1, which is larger than any 32-bit unsigned value, so reading it back
    // with toULongLong checks that the full 64 bits were stored.
    model.agoraUid = 4294967297ULL;
    model.userUuid = "uuid-1";
    return model;
}

// Returns an empty array when the file cannot be opened, so callers first check that it is
// non-empty before trusting a "does not contain" check.
QByteArray settingsFileContents()
{
    QSettings settings;
    // Flushes pending writes to disk so the raw file shows what the session has written so far.
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UserManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Wipes what earlier tests left in the shared settings, because the session reads its
        // saved phone and flags from there.
        QSettings().clear();
        // Gives the singleton a new, empty in-memory secret store so no password carries over
        // between tests.
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
    }

    UserManager &session() { return UserManager::sharedManager(); }
    // The cast is valid only while the installed store is a MemorySecretStore, as SetUp and the
    // no-keyring test ensure.
    MemorySecretStore &store() { return static_cast<MemorySecretStore &>(session().secretStore()); }

    // Runs the event loop until the secret store has answered the session.
    QString loadedPassword(UserManager &manager)
    {
        std::optional<QString> loaded;
        manager.loadPassword(nullptr, [&](const QString &password) { loaded = password; });
        waitUntil([&] { return loaded.has_value(); });
        // The "<no answer>" marker tells a callback that never came apart from one that delivered
        // an empty password.
        return loaded.value_or("<no answer>");
    }
    bool rememberedAfterLogin()
    {
        std::optional<bool> remembered;
        // Connected before saveUserInfo so a signal sent during that call is still caught; if it
        // never comes, the helper reports false.
        QObject::connect(&session(), &UserManager::passwordRemembered, [&](bool ok) { remembered = ok; });
        session().saveUserInfo(signedInModel());
        waitUntil([&] { return remembered.has_value(); });
        return remembered.value_or(false);
    }
};

TEST_F(UserManagerTest, FreshInstallReadsEmptyAndSignedOut)
{
    EXPECT_EQ(session().phone(), "");
    EXPECT_EQ(session().userName(), "");
    EXPECT_EQ(session().loginName(), "");
    EXPECT_EQ(session().token(), "");
    EXPECT_EQ(loadedPassword(session()), "");
    EXPECT_FALSE(session().isRemeberPassword());
    EXPECT_FALSE(session().isAutoLogin());
    EXPECT_FALSE(session().isLogin());
    // With no phone saved, the mask is just "student".
    EXPECT_EQ(session().userMask(), "student");
    EXPECT_EQ(NetworkClient::shareClient().token(), "");
}

TEST_F(UserManagerTest, SaveUserInfoSignsInAndRemembersTheLogin)
{
    session().saveUserInfo(signedInModel());

    EXPECT_TRUE(session().isLogin());
    EXPECT_EQ(NetworkClient::shareClient().token(), "tok");
    // Once signed in, the mask is the phone followed by "student", so 13812345678 gives
    // "13812345678student".
    EXPECT_EQ(session().userMask(), "13812345678student");
    QSettings settings;
    EXPECT_EQ(settings.value("KOPhone").toString(), "13812345678");
    EXPECT_EQ(settings.value("KOLoginName").toString(), "li");
    EXPECT_EQ(settings.value("KOUserName").toString(), "李雷");
    EXPECT_EQ(settings.value("KOAgroaUid").toULongLong(), 4294967297ULL);
    EXPECT_EQ(settings.value("KOUserUuid").toString(), "uuid-1");

    // An explicit mask replaces the derived one, and isQRCodeLogin then reports true.
    session().setUserMask("qr-mark");
    EXPECT_EQ(session().userMask(), "qr-mark");
    EXPECT_TRUE(session().isQRCodeLogin());
}

TEST_F(UserManagerTest, ModelWithoutTokenChangesNothing)
{
    session().saveUserInfo(signedInModel());
    UserModel other = signedInModel();
    other.token.clear();
    other.phone = "13900000000";
    // Because this model has no token, even its new phone is discarded.
    session().saveUserInfo(other);

    EXPECT_EQ(session().token(), "tok");
    EXPECT_EQ(session().phone(), "13812345678");
}

TEST_F(UserManagerTest, LoginOutForgetsTheSessionButKeepsTheRememberedLogin)
{
    session().setIsRemeberPassword(true);
    session().setIsAutoLogin(true);
    session().setPassword("secret-pw");
    session().saveUserInfo(signedInModel());
    session().setUserMask("qr-mark");

    // Only the session is dropped; the saved user details, the remember and auto-login flags, and
    // the password in memory all stay.
    session().loginOut();

    EXPECT_FALSE(session().isLogin());
    EXPECT_EQ(NetworkClient::shareClient().token(), "");
    EXPECT_FALSE(session().isQRCodeLogin());
    // Without the QR mask the derived value returns: phone followed by "student".
    EXPECT_EQ(session().userMask(), "13812345678student");
    EXPECT_EQ(session().phone(), "13812345678");
    EXPECT_EQ(session().userName(), "李雷");
    EXPECT_TRUE(session().isRemeberPassword());
    EXPECT_TRUE(session().isAutoLogin());
    EXPECT_EQ(session().password(), "secret-pw");
}

TEST_F(UserManagerTest, PasswordIsRememberedInTheSecretStoreOnlyAndSurvivesARestart)
{
    session().setIsRemeberPassword(true);
    session().setPassword("secret-pw");
    ASSERT_TRUE(rememberedAfterLogin());

    // The file must exist and hold the saved details before its lack of the password means
    // anything.
    EXPECT_FALSE(settingsFileContents().isEmpty());
    EXPECT_FALSE(settingsFileContents().contains("secret-pw"));
    EXPECT_FALSE(QSettings().contains("KOPassword"));

    // A new run over the same keyring prefills the form with the password.
    UserManager restarted(std::make_unique<MemorySecretStore>(store()));
    // The restarted manager shares only the copied keyring and the settings file, yet it finds
    // both the password and the phone.
    EXPECT_EQ(loadedPassword(restarted), "secret-pw");
    EXPECT_EQ(restarted.phone(), "13812345678");
}

TEST_F(UserManagerTest, RememberPasswordOffKeepsNothingAndForgetsWhatWasKept)
{
    session().setIsRemeberPassword(true);
    session().setPassword("secret-pw");
    ASSERT_TRUE(rememberedAfterLogin());

    // Turning the flag off removes the stored password at once, before any further login, as the
    // fresh manager reading "" shows.
    session().setIsRemeberPassword(false);
    UserManager afterTurningOff(std::make_unique<MemorySecretStore>(store()));
    EXPECT_EQ(loadedPassword(afterTurningOff), "");

    session().setPassword("other-pw");
    session().saveUserInfo(signedInModel());
    // Lets any queued store write finish, so a password saved by mistake would be visible to the
    // next manager.
    QCoreApplication::processEvents();
    UserManager afterLoginWithoutRemember(std::make_unique<MemorySecretStore>(store()));
    EXPECT_EQ(loadedPassword(afterLoginWithoutRemember), "");
}

TEST_F(UserManagerTest, WithoutKeyringThePasswordIsNotKeptAndTheLoginStillWorks)
{
    // A store made with false stands for a missing keyring; saving the password must fail without
    // blocking the login.
    UserManager::resetForTesting(std::make_unique<MemorySecretStore>(false));
    session().setIsRemeberPassword(true);
    session().setPassword("secret-pw");

    EXPECT_FALSE(rememberedAfterLogin());
    EXPECT_TRUE(session().isLogin());
    EXPECT_EQ(session().phone(), "13812345678");
    EXPECT_FALSE(settingsFileContents().contains("secret-pw"));
    EXPECT_EQ(loadedPassword(session()), "secret-pw"); // still in memory for this run

    // Nothing survives a restart, because the password was never written to settings.
    UserManager restarted(std::make_unique<MemorySecretStore>(false));
    EXPECT_EQ(loadedPassword(restarted), "");
}

} // namespace
