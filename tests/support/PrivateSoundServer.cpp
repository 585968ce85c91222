/*
 * Runs a pulseaudio process with its home, runtime and config folders in a temporary folder,
 * loading only a unix-socket protocol module, a null sink and a microphone remapped from that
 * sink's monitor. start() waits until pactl reaches it, makes those two devices the defaults, then
 * points this process's PULSE_SERVER at its socket. pactl() runs each command as a child process
 * with that address set explicitly. stop(), also run by the destructor, terminates the server and
 * kills it if it lingers.
 */
#include "PrivateSoundServer.h"

#include "TestSupport.h"

#include <QFileInfo>
#include <QProcessEnvironment>

PrivateSoundServer::~PrivateSoundServer()
{
    stop();
}

bool PrivateSoundServer::start(QString *errorText)
{
    // The socket lives in this folder, so without it there is nowhere to listen.
    if (!m_dir.isValid()) {
        *errorText = QStringLiteral("no temporary folder");
        return false;
    }
    // Its own home and runtime folders, so nothing of the user's setup is read or written.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
    environment.remove(QStringLiteral("PULSE_SERVER"));
    // Under a virtual display it would otherwise look for a session bus
    // through X11 and hang there.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_server.setProcessEnvironment(environment);
    // Its errors reach the test's standard error; its output is discarded.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    endWithThisProcess(m_server);
    const QString socket = socketPath();
    // -n skips the default configuration script, so only the modules loaded with -L exist, and an
    // idle time of -1 keeps the server running while nothing plays.
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("--log-level=error"),
                    QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                    QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=rtc_speaker"),
                    QStringLiteral("-L"),
                    QStringLiteral("module-remap-source master=rtc_speaker.monitor source_name=rtc_mic")});
    if (!m_server.waitForStarted(5000)) {
        *errorText = QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
        return false;
    }
    // A started process may not have made its socket yet, so pactl info is polled until it
    // answers, for up to 10 s.
    if (!waitUntil([&] { return !pactl({QStringLiteral("info")}).isEmpty(); }, 10000)) {
        *errorText = QStringLiteral("pulseaudio did not answer");
        return false;
    }
    // Clients that name no device then play to the null sink and record from its monitor.
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("rtc_speaker")});
    pactl({QStringLiteral("set-default-source"), QStringLiteral("rtc_mic")});
    qputenv("PULSE_SERVER", address().toUtf8());
    return true;
}

void PrivateSoundServer::stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    // First a polite end; a server still running after 3 s is killed, and the last wait lets the
    // process be collected.
    if (!m_server.waitForFinished(3000))
        m_server.kill();
    m_server.waitForFinished(2000);
}

QString PrivateSoundServer::pactl(const QStringList &arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set here for each call, since start() calls this before PULSE_SERVER is set in this process.
    environment.insert(QStringLiteral("PULSE_SERVER"), address());
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("pactl"), arguments);
    // A time-out or a nonzero exit both give an empty answer, which start() reads as not answering
    // yet.
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}
