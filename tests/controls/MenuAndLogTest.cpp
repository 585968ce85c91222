/*
 * Tests the shared menu manager and the log file writer. The MenuManager fixture resets the
 * singleton before and after each test and records the addresses passed to UrlOpener, so actions
 * can be triggered with no browser opening and no menu state carried into the next test. The log
 * tests write into a temporary folder and read files back byte for byte through contents().
 */
#include "TestSupport.h"
#include "VantikoConfig.h"
#include "foundation/KoLogManager.h"
#include "ui/KoMenuManager.h"
#include "foundation/UrlOpener.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class MenuManager : public testing::Test
{
protected:
    void SetUp() override
    {
        KoMenuManager::resetForTesting();
        UrlOpener::setHandler([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        UrlOpener::setHandler(nullptr);
        KoMenuManager::resetForTesting();
    }

    QList<QUrl> opened;
};

TEST_F(MenuManager, OnlyTheLoginWordWiresHelpAndAbout)
{
    KoMenuManager &menu = KoMenuManager::sharedManager();
    // The menu bar is created without a parent widget.
    EXPECT_EQ(menu.menuBar()->parent(), nullptr);
    int abouts = 0;
    menu.setAboutUsBlock([&abouts] { ++abouts; });

    // Creating actions for the main word leaves Help disabled and About unconnected, so triggering
    // About here must not run the block.
    menu.createMenuAction("main");
    menu.setUpMainMenu("main");
    EXPECT_EQ(menu.mainMenu()->title(), QStringLiteral("Vantiko "));
    EXPECT_FALSE(menu.help()->isEnabled());
    menu.aboutUs()->trigger();
    EXPECT_EQ(abouts, 0);

    menu.createMenuAction("login");
    // Called twice to show repeated wiring connects nothing twice: one trigger of each action
    // below still produces exactly one effect.
    menu.createMenuAction("login");
    ASSERT_TRUE(menu.help()->isEnabled());
    ASSERT_TRUE(menu.aboutUs()->isEnabled());
    menu.help()->trigger();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromUtf8(VantikoConfig::kWebsiteUrl))});
    menu.aboutUs()->trigger();
    EXPECT_EQ(abouts, 1);

    // The main window sets its own block later: it wins, the wiring stays.
    int mainAbouts = 0;
    // Switching back to main keeps the login wiring, and a newer About block replaces the earlier
    // one instead of running beside it.
    menu.createMenuAction("main");
    menu.setAboutUsBlock([&mainAbouts] { ++mainAbouts; });
    menu.aboutUs()->trigger();
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(mainAbouts, 1);
}

TEST_F(MenuManager, DropsABlockWhoseContextIsGone)
{
    KoMenuManager &menu = KoMenuManager::sharedManager();
    menu.createMenuAction("login");
    int abouts = 0;
    int uploads = 0;
    auto context = std::make_unique<QObject>();
    // Blocks given a context object are bound to that object's lifetime.
    menu.setAboutUsBlock([&abouts] { ++abouts; }, context.get());
    menu.setUpLoadFileBlock([&uploads] { ++uploads; }, context.get());
    ASSERT_TRUE(menu.upLoadFileBlock());
    menu.aboutUs()->trigger();
    // Deleting the context drops both blocks: About stops counting and the upload block reads as
    // empty.
    context.reset();
    menu.aboutUs()->trigger();
    EXPECT_EQ(abouts, 1);
    EXPECT_FALSE(menu.upLoadFileBlock());
    EXPECT_EQ(uploads, 0);
}

TEST_F(MenuManager, HidingTheMenuBarNeverShowsItAsAWindow)
{
    KoMenuManager &menu = KoMenuManager::sharedManager();
    menu.setMenuBarVisible(false);
    EXPECT_FALSE(menu.isMenuBarVisible());
    menu.setMenuBarVisible(true);
    EXPECT_TRUE(menu.isMenuBarVisible());
    // The visibility check runs only for a non-native bar; making it visible must not show the
    // widget itself.
    if (!menu.menuBar()->isNativeMenuBar())
        EXPECT_FALSE(menu.menuBar()->isVisible());
}

namespace {
QByteArray contents(const QString &path)
{
    QFile file(path);
    // Returns an empty array when the file can't be opened, so a missing log never equals expected
    // text.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(KoLogManager, AppendsLinesAndKeepsWhatAnEarlierRunWrote)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("logs");
    {
        KoLogManager log(folder);
        // Text written before any file exists is dropped: the expected contents start with the
        // first line written after creation.
        log.writeText("before any file");
        log.creatLogFileWithName(42);
        // The file is named after the number with -Stu.txt appended, inside the given folder.
        EXPECT_EQ(log.filepath(), folder + "/42-Stu.txt");
        log.writeText("第一行");
        // Creating the same file a second time does not truncate what is already there.
        log.creatLogFileWithName(42);
        log.writeText("second");
    }
    EXPECT_EQ(contents(folder + "/42-Stu.txt"), QByteArray("第一行\nsecond\n"));

    // A later run finds the file and writes after what it holds.
    KoLogManager later(folder);
    // A new manager on the same folder appends after the existing contents.
    later.creatLogFileWithName(42);
    later.writeText("third");
    EXPECT_EQ(contents(folder + "/42-Stu.txt"), QByteArray("第一行\nsecond\nthird\n"));
}

TEST(KoLogManager, LivesInTheUsersDataFolder)
{
    KoLogManager &log = KoLogManager::shareManager();
    log.creatLogFileWithName(7);
    // The shared manager places its file under the folder named by XDG_DATA_HOME and keeps it
    // open.
    EXPECT_TRUE(log.filepath().startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")))) << log.filepath().toStdString();
    EXPECT_TRUE(log.hasOpenFile());
}
