// The test programs' entry point: a QApplication on the area's platform, each
// process with its own configuration, cache and data folders so that parallel
// test processes never share settings or caches.
#include "HangReport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    if (qEnvironmentVariableIsEmpty("VANTIKO_TEST_KEEP_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", VANTIKO_TEST_QPA_PLATFORM);
    // Tests never reach the developer's own keyring: only the keyring run,
    // which starts a private bus and keyring, keeps the session bus. The
    // others get an address that names no bus rather than none: with none,
    // the first window shown on a display makes the toolkit's accessibility
    // bridge start a bus of its own, forking the test process to do it.
    if (qEnvironmentVariableIsEmpty("VANTIKO_TEST_KEYRING"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-first-run --disable-background-networking");
#ifdef VANTIKO_SANITIZED
    // Under a sanitizer, a web view's scene drawn through the software GL
    // driver holds the main thread for seconds a frame, and pages never finish
    // loading; the toolkit's software scene graph draws the same pages.
    qputenv("QT_QUICK_BACKEND", "software");
#endif

    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.path() + "/" + QString::fromLatin1(name);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, dir.toLocal8Bit());
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("VantikoTest"));
    QApplication::setApplicationName(QStringLiteral("vantiko-student-test"));
    QApplication::setQuitOnLastWindowClosed(false);
    HangReport hangReport;
    testing::TestEventListeners &listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(&hangReport);
    const int result = RUN_ALL_TESTS();
    listeners.Release(&hangReport);
    return result;
}
