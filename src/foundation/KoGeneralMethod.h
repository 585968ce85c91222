#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Small helpers used from several windows: the countdown's time text, the
// application version, the machine's identifiers and opening the web site and
// the newest installer in the browser.
class KoGeneralMethod
{
public:
    KoGeneralMethod() = delete;

    // "hh:mm:ss" of a number of seconds: hours = s / 3600, minutes =
    // (s / 60) mod 60, seconds = s mod 60, each at least two digits. Hours are
    // not limited to two digits, and a negative s gives negative parts
    // (-65 is "00:-1:-5").
    static QString transToFormTimeWithSeconds(qint64 seconds);

    // The JSON object of a text; none for an empty text, a parse error or a
    // top level that is not an object.
    static std::optional<QVariantMap> dictionaryWithJsonString(const QString &jsonString);

    // The application's version ("1.0.0").
    static QString getAppVersion();

    // A stable identifier of this machine, formatted as an upper-case UUID.
    // It is derived from the system's machine id through a keyed hash, so the
    // raw machine id never leaves the machine. A null string when the machine
    // id cannot be read.
    static QString getUUID();
    // The same derivation from the machine-id file at the path.
    static QString uuidFromMachineIdFile(const QString &machineIdPath);

    // The hardware serial number as the firmware reports it; a null string
    // when it cannot be read (usually readable by the administrator only).
    static QString getSerialNumber();

    // Open the maker's web site, and the newest installer's address, in the
    // default browser.
    static void goToOfficalWebsite();
    static void downLoadlastestDMG();

    // The addresses the two operations above open.
    static QString officialWebsiteUrl();
    static QString latestInstallerUrl();
    // The page that offers the phone app, under the web site.
    static QString phoneAppUrl();
};
