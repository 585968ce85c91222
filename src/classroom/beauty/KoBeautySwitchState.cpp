/*
 * Holds the beauty toggle for the classroom: the stored setting seeds it once, each switch
 * notification overwrites it, and makeVideoSource passes the current value into every new video
 * source, so that source starts switched as last seen.
 */
#include "classroom/beauty/KoBeautySwitchState.h"

#include "classroom/beauty/KoVideoSourceHandler.h"
#include "foundation/NotificationCenter.h"

#include <QSettings>

KoBeautySwitchState::KoBeautySwitchState(QObject *parent)
    : QObject(parent)
    , m_on(QSettings().value(kUserDefaultKey, 0).toInt() != 0)
{
    NotificationCenter::defaultCenter().addObserver(this, Notifications::kFaceUnitySwitch,
                                                    [this](const QVariantMap &userInfo) {
                                                        m_on = userInfo.value(QStringLiteral("FUSwitch")).toInt() != 0;
                                                    });
}

KoBeautySwitchState::~KoBeautySwitchState()
{
    // Drops the observer so no later notification runs the lambda that captured this.
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<KoVideoSourceHandler> KoBeautySwitchState::makeVideoSource() const
{
    auto handler = std::make_shared<KoVideoSourceHandler>();
    handler->faceUnityState(m_on);
    return handler;
}
