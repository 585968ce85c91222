#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

// Named notifications with a user-info map. Handlers run synchronously on the
// posting thread, in the order they were added. An observer is a QObject; its
// handlers are removed when it is destroyed.
class NotificationCenter : public QObject
{
public:
    using Handler = std::function<void(const QVariantMap &userInfo)>;

    static NotificationCenter &defaultCenter();

    void addObserver(QObject *observer, const QString &name, Handler handler);
    void removeObserver(QObject *observer);
    void removeObserver(QObject *observer, const QString &name);
    void post(const QString &name, const QVariantMap &userInfo = {});
    int observerCount(const QString &name) const;

private:
    struct Entry {
        QObject *observer;
        Handler handler;
    };
    mutable QMutex m_mutex;
    QHash<QString, std::vector<Entry>> m_entries;
    QHash<QObject *, QMetaObject::Connection> m_destroyWatch;
};

// The names the program posts under.
namespace Notifications {
inline const QString kNetworkConnected = QStringLiteral("NetworkConnected");
inline const QString kOffNetwork = QStringLiteral("OffNetwork");
inline const QString kSocketConnected = QStringLiteral("SocketConnectedNotify");
inline const QString kAppNewVersion = QStringLiteral("AppNewVersionNotify");
inline const QString kFaceUnitySwitch = QStringLiteral("FaceUnitySwitchNotify");
// The session's token changed (set, replaced or cleared); no user info.
inline const QString kSessionTokenChanged = QStringLiteral("SessionTokenChanged");
} // namespace Notifications
