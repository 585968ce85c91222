#include "classroom/SignalingKeyRenewal.h"

#include "classroom/ClassRoomSignaling.h"
#include "classroom/LessonLifecycle.h"
#include "courses/KQCoursesModelManager.h"

#include <QNetworkReply>
#include <QVariantMap>

SignalingKeyRenewal::SignalingKeyRenewal(ClassRoomSignaling &signaling, LessonLifecycle &life, Hooks hooks,
                                         QObject *parent)
    : QObject(parent)
    , m_signaling(signaling)
    , m_life(life)
    , m_hooks(std::move(hooks))
{
}

void SignalingKeyRenewal::unreachable(bool keyRefused)
{
    if (keyRefused && m_state == State::LoggingIn)
        return fail(); // a fresh key refused too: logging in again cannot help
    if (keyRefused && m_state == State::RetryingStoredKey)
        return renewKey(); // the student has asked once already
    m_hooks.askToRetry(keyRefused);
}

void SignalingKeyRenewal::retry(bool keyRefused)
{
    if (keyRefused)
        return renewKey();
    m_state = State::RetryingStoredKey;
    m_signaling.loginAgoraSignal();
}

void SignalingKeyRenewal::renewKey()
{
    if (m_state == State::Fetching)
        return;
    m_state = State::Fetching;
    QVariantMap param;
    const QString course = m_hooks.courseUuid();
    if (!course.isNull())
        param.insert(QStringLiteral("courseUuid"), course);
    QNetworkReply *reply = KQCoursesModelManager::handleClassInfoWithParam(
        param, this,
        [this](const KQLivingClassInfo &room) {
            if (!m_life.accepts(LessonLifecycle::Arrival::Answer) || m_state != State::Fetching)
                return;
            if (room.signalingKey.isEmpty())
                return fail();
            m_state = State::LoggingIn;
            m_hooks.keyRenewed(room.signalingKey);
            m_signaling.loginAgoraSignal(room.signalingKey);
        },
        [this](const QString &, int) {
            // The service refused the room (the sign-in is gone, the lesson
            // over) or could not be reached.
            if (m_life.accepts(LessonLifecycle::Arrival::Answer))
                fail();
        });
    // An answer that calls neither callback (no room in it) ends the same way.
    const auto unanswered = [this] {
        if (m_state == State::Fetching && m_life.accepts(LessonLifecycle::Arrival::Answer))
            fail();
    };
    if (reply)
        connect(reply, &QObject::destroyed, this, unanswered);
    else
        unanswered();
}

void SignalingKeyRenewal::fail()
{
    m_state = State::None;
    m_hooks.giveUp();
}
