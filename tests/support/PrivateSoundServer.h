#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A sound server of the test's own: one output ("rtc_speaker", a null sink)
// and one microphone ("rtc_mic") that hears whatever plays on that output. It
// must be started before anything in the process touches Qt Multimedia, which
// joins a sound server once per process: start() points PULSE_SERVER at it.
class PrivateSoundServer
{
public:
    PrivateSoundServer() = default;
    ~PrivateSoundServer();

    bool start(QString *errorText);
    void stop();

    // Runs pactl against the server; answers its output (empty on failure).
    QString pactl(const QStringList &arguments) const;
    QString socketPath() const { return m_dir.path() + QStringLiteral("/native"); }
    QString address() const { return QStringLiteral("unix:") + socketPath(); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
};
