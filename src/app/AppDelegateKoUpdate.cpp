/*
 * Checks the server's app version against the local one and posts kAppNewVersion when the server's
 * is newer. checkNewVersionOfApp starts the request. The answer's "version" text reaches
 * checkLocalVersionWithRemote, which compares it using isRemoteVersionNewer and only then marks
 * the check done.
 */
#include "app/AppDelegate.h"

#include "foundation/KoGeneralMethod.h"
#include "foundation/JsonValue.h"
#include "foundation/NotificationCenter.h"
#include "network/DataProcessCenter.h"

#include <QJsonObject>

void AppDelegate::checkNewVersionOfApp()
{
    // The flag is set only once an answer has been handled, so until then every call sends another
    // request.
    if (!m_hasCheckedVersion)
        getRemoteVersion();
}

void AppDelegate::getRemoteVersion()
{
    const RequestParams params = KQPostData::splitekeyArray({QStringLiteral("deviceType"), QStringLiteral("userType")},
                                                            {QStringLiteral("MAC"), QStringLiteral("student")});
    DataProcessCenter::getMethodWithAPI(
        QStringLiteral("common/getAppInfo"), params, this,
        [this](const QJsonValue &data, const QString &) {
            // Data that is not an object, or a version that is not a text,
            // counts as no version.
            const QJsonValue version = data.toObject().value(QStringLiteral("version"));
            checkLocalVersionWithRemote(version.isString() ? version.toString() : QString());
        },
        {});
}

void AppDelegate::checkLocalVersionWithRemote(const QString &remoteVersion)
{
    if (isRemoteVersionNewer(KoGeneralMethod::getAppVersion(), remoteVersion))
        NotificationCenter::defaultCenter().post(Notifications::kAppNewVersion);
    // Set whether or not the remote is newer, and also when no version came, so any handled answer
    // stops later requests.
    m_hasCheckedVersion = true;
}

bool AppDelegate::isRemoteVersionNewer(const QString &localVersion, const QString &remoteVersion)
{
    if (remoteVersion.isNull())
        return false;
    const QStringList local = localVersion.split(u'.');
    const QStringList remote = remoteVersion.split(u'.');
    // Missing parts count as 0. "1.2" against "1.2.1" compares 1=1, 2=2, then 0<1, so the remote
    // is newer. "1.2" against "1.2.0" is equal and gives false.
    const qsizetype count = std::max(local.size(), remote.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Leading blanks, a sign and the leading digits; no digits read 0.
        const qint64 localPart = i < local.size() ? JsonValue::toInt(local.at(i)) : 0;
        const qint64 remotePart = i < remote.size() ? JsonValue::toInt(remote.at(i)) : 0;
        if (localPart != remotePart)
            return localPart < remotePart;
    }
    return false;
}
