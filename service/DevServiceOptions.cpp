/*
 * Turns the command line into DevServiceOptions. Each option's default text comes from a
 * default-constructed DevServiceOptions, so the struct's initializers are where the defaults live.
 * `parse` then checks the ports and the host address and copies every value back. On the first bad
 * value it sets errorText and answers nothing. --help prints usage and exits the process.
 */
#include "DevServiceOptions.h"

#include <QCommandLineParser>

namespace {

// Accepts decimal text for 0..65535, e.g. 0 passes and means any free port, while 70000, empty
// text and letters are refused.
std::optional<quint16> readPort(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return std::nullopt;
    return quint16(value);
}

} // namespace

std::optional<DevServiceOptions> DevServiceOptions::parse(const QStringList &arguments, QString *errorText)
{
    DevServiceOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the tutoring service for the student client"));
    parser.addHelpOption();
    const QCommandLineOption httpPort(QStringLiteral("http-port"), QStringLiteral("HTTP port (0: any free port)"),
                                      QStringLiteral("port"), QString::number(options.httpPort));
    const QCommandLineOption pushPort(QStringLiteral("push-port"), QStringLiteral("Push socket port (0: any free port)"),
                                      QStringLiteral("port"), QString::number(options.pushPort));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on"),
                                  QStringLiteral("address"), options.host.toString());
    const QCommandLineOption signWord(QStringLiteral("sign-word"), QStringLiteral("Word mixed into the signed login"),
                                      QStringLiteral("word"), options.signWord);
    // This option has no default, so when unset its value is empty and start falls back to a
    // temporary folder.
    const QCommandLineOption dataDir(QStringLiteral("data"), QStringLiteral("Folder for uploaded files"),
                                     QStringLiteral("dir"));
    const QCommandLineOption appVersion(QStringLiteral("app-version"),
                                        QStringLiteral("Newest client version answered to \"MAC\""),
                                        QStringLiteral("version"), options.appVersion);
    // This option has no default either, so whether it was set decides between a separate port and
    // sharing the HTTP port.
    const QCommandLineOption signalingPort(QStringLiteral("signaling-port"),
                                           QStringLiteral("Signaling WebSocket port (default: /signaling on the HTTP port)"),
                                           QStringLiteral("port"));
    const QCommandLineOption appId(QStringLiteral("app-id"),
                                   QStringLiteral("Application identifier of signaling logins"),
                                   QStringLiteral("id"), options.appId);
    const QCommandLineOption mediaPort(QStringLiteral("media-port"),
                                       QStringLiteral("A port of its own for the media relay (0: any free port)"),
                                       QStringLiteral("port"));
    const QCommandLineOption signalingSecretFile(
        QStringLiteral("signaling-secret-file"),
        QStringLiteral("File whose first line keys the signaling tokens, so they stay valid across restarts "
                       "(default: a secret drawn at each start)"),
        QStringLiteral("file"));
    parser.addOptions({httpPort, pushPort, host, signWord, dataDir, appVersion, signalingPort, appId, mediaPort,
                       signalingSecretFile});
    // parse, unlike process, returns false instead of exiting, so the caller gets the reason in
    // errorText.
    if (!parser.parse(arguments)) {
        *errorText = parser.errorText();
        return std::nullopt;
    }
    // showHelp prints the usage and ends the process with exit code 0.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);

    const auto http = readPort(parser.value(httpPort));
    const auto push = readPort(parser.value(pushPort));
    // An unset signaling port becomes 0 here only so the check below passes. options.signalingPort
    // stays empty in that case.
    const auto signaling = parser.isSet(signalingPort) ? readPort(parser.value(signalingPort)) : std::optional<quint16>(0);
    if (!http || !push || !signaling) {
        *errorText = QStringLiteral("ports are numbers from 0 to 65535");
        return std::nullopt;
    }
    if (!options.host.setAddress(parser.value(host))) {
        *errorText = QStringLiteral("--host needs an IP address");
        return std::nullopt;
    }
    // The media port is checked only when given, keeping an empty optional otherwise.
    if (parser.isSet(mediaPort)) {
        options.mediaPort = readPort(parser.value(mediaPort));
        if (!options.mediaPort) {
            *errorText = QStringLiteral("ports are numbers from 0 to 65535");
            return std::nullopt;
        }
    }
    options.httpPort = *http;
    options.pushPort = *push;
    // Options that have defaults return their default text when unset. dataDir and
    // signalingSecretFile come back empty when unset.
    options.signWord = parser.value(signWord);
    options.dataDir = parser.value(dataDir);
    options.appVersion = parser.value(appVersion);
    if (parser.isSet(signalingPort))
        options.signalingPort = *signaling;
    options.appId = parser.value(appId);
    options.signalingSecretFile = parser.value(signalingSecretFile);
    return options;
}
