#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// How a child run of this test program ended, and all it printed.
struct ChildTestRun
{
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// Runs this test program again with `variable` set and only the tests that
// `filter` names, for a test that needs a process of its own (a network
// namespace of its own, say); waits up to timeoutMs.
inline ChildTestRun runAsChild(const char *variable, const QString &filter, int timeoutMs)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ChildTestRun run;
    run.finished = child.waitForFinished(timeoutMs);
    run.exitCode = child.exitCode();
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}
