#pragma once

// A desktop of a test's own: an X server and a window manager started for the
// test, the pointer and keys driven through the X server with xdotool, as a
// user's (or a remote-desktop tool's) mouse and keyboard drive them. The
// windows under test run in a second process of the same test program,
// connected to that desktop.

#include "TestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <optional>
#include <string>

inline constexpr char kPrivateDesktopVariable[] = "VANTIKO_TEST_PRIVATE_DESKTOP";
inline constexpr int kDesktopTimeoutMs = 30000;

// Whether this process is the second one, on the private desktop.
inline bool onPrivateDesktop()
{
    return qEnvironmentVariableIsSet(kPrivateDesktopVariable);
}

// Runs xdotool; answers what it printed, or nothing when it failed.
inline std::optional<QByteArray> xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(kDesktopTimeoutMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

// An X server and a window manager of the test's own, stopped with it.
class PrivateDesktop
{
public:
    ~PrivateDesktop()
    {
        for (QProcess *process : {&m_windowManager, &m_server}) {
            process->terminate();
            if (!process->waitForFinished(kDesktopTimeoutMs))
                process->kill();
        }
    }

    // Starts both; answers an error, or an empty text once the window
    // manager runs.
    QString start()
    {
        for (const char *program : {"Xvfb", "openbox", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                return QStringLiteral("%1 is missing (scripts/setup installs it)").arg(program);
        }
        // The server writes the number of a free display once it listens.
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
        if (!waitUntil([&] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; },
                       kDesktopTimeoutMs)
            || !m_server.canReadLine())
            return QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());

        m_windowManager.setProcessEnvironment(environment());
        m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
        // The start-up command runs once the window manager manages the screen.
        m_windowManager.start(QStringLiteral("openbox"), {"--sm-disable", "--startup", "echo window-manager-ready"});
        QByteArray said;
        if (!waitUntil([&] {
                said += m_windowManager.readAll();
                return said.contains("window-manager-ready") || m_windowManager.state() == QProcess::NotRunning;
            }, kDesktopTimeoutMs)
            || m_windowManager.state() == QProcess::NotRunning)
            return QStringLiteral("openbox did not start");
        return QString();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.remove(QStringLiteral("XAUTHORITY"));
        return environment;
    }

    struct Run
    {
        bool finished = false;
        bool exitedCleanly = false;
        std::string output;
    };

    // Runs the tests of this program that the filter names in a second
    // process on this desktop, and waits for it.
    Run runOnDesktop(const QString &gtestFilter, int timeoutMs) const
    {
        QProcess windows;
        QProcessEnvironment environment = this->environment();
        environment.insert(QString::fromLatin1(kPrivateDesktopVariable), QStringLiteral("1"));
        windows.setProcessEnvironment(environment);
        windows.setProcessChannelMode(QProcess::MergedChannels);
        windows.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
        Run run;
        run.finished = waitUntil([&] { return windows.state() == QProcess::NotRunning; }, timeoutMs);
        if (!run.finished)
            windows.kill();
        windows.waitForFinished();
        run.exitedCleanly = windows.exitStatus() == QProcess::NormalExit && windows.exitCode() == 0;
        run.output = windows.readAll().toStdString();
        return run;
    }

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
};
