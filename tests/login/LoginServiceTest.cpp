/*
 * Signs in with the real login screen against a local development service that keeps its data in a
 * temporary directory. No clock or sign word is set here, so the screen signs with its own
 * built-in ones. A wrong password must bring the form back with the service's message, and the
 * correct credentials must open the main window and store a token.
 */
#include "LoginFixture.h"

#include "DevServiceProcess.h"

#include <QTemporaryDir>

// The screen signs in against the local service with the word it was built with.
TEST_F(LoginTest, LocalServiceAcceptsTheSignedLoginAndRefusesAWrongPassword)
{
    QTemporaryDir data;
    DevServiceProcess service({QStringLiteral("--data"), data.filePath(QStringLiteral("data"))});
    QString errorText;
    ASSERT_TRUE(service.start(&errorText)) << errorText.toStdString();

    NetworkClient::shareClient().setBaseUrl(service.url(QStringLiteral("/")));
    controller = create<KoLoginViewController>();
    delegate->connectScreen(controller);
    // A 10 ms send wait keeps the test short.
    controller->setPendingLoginDelayMs(10);
    controller->view()->show();

    type(QString::fromLatin1(DevServiceProcess::kPhone), QStringLiteral("wrong-password"));
    controller->autoLogining();
    ASSERT_TRUE(waitUntil([&] { return formShown(); }, 10000));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("手机号或密码错误")});

    type(QString::fromLatin1(DevServiceProcess::kPhone), QString::fromLatin1(DevServiceProcess::kPassword));
    controller->autoLogining();
    ASSERT_TRUE(waitUntil([&] { return mainWindowsOpened == 1; }, 10000));
    EXPECT_FALSE(UserManager::sharedManager().token().isEmpty());
}
