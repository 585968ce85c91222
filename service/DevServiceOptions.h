#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

// The service's settings, from its command line.
struct DevServiceOptions
{
    QHostAddress host = QHostAddress::LocalHost;
    quint16 httpPort = 18080;
    quint16 pushPort = 30000;
    // The media relay answers at /media on the HTTP port, and on a port of its
    // own when one is given (0: any free port).
    std::optional<quint16> mediaPort;
    QString signWord = QStringLiteral("devkey");
    QString dataDir; // empty: a temporary folder removed at exit
    QString appVersion = QStringLiteral("1.0.0");
    // Signaling WebSocket port; none: /signaling on the HTTP port.
    std::optional<quint16> signalingPort;
    // Application identifier a signaling login must carry.
    QString appId = QStringLiteral("0123456789abcdef0123456789abcdef");
    // A file whose first line keys the signaling tokens; none: a secret drawn
    // at each start, so a restarted service refuses the tokens of the last.
    QString signalingSecretFile;

    // Reads the arguments (argv[0] first); on a bad argument, writes the
    // reason to errorText and answers nothing.
    static std::optional<DevServiceOptions> parse(const QStringList &arguments, QString *errorText);
};
