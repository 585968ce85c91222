/*
 * Keeps the running lesson's room state. Signaling accounts become presence flags by matching
 * their numeric id against the participant list role by role, and markAnchorWithUid sets the
 * anchor and runs its callback. The clock is a base in milliseconds plus steady-clock time since a
 * start point; the three clock commands queue their changes to the main thread. Member state sits
 * behind m_mutex and the clock behind its own mutex, and the two are never held together.
 */
#include "courses/KoUserAgroaInfo.h"

#include "foundation/JsonValue.h"
#include "foundation/Threads.h"

#include <QJsonObject>

#include <chrono>

namespace {

// A non-null value replaces the static instance in shareRole; it is atomic so that a swap from a
// test thread and reads on other threads do not race.
std::atomic<KoUserAgroaInfo *> g_sharedOverride{nullptr};

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

KoUserAgroaInfo::KoUserAgroaInfo(SteadyClock clock)
    : m_clock(std::make_shared<Clock>())
{
    m_clock->now = clock ? std::move(clock) : SteadyClock(steadyNowNs);
}

KoUserAgroaInfo &KoUserAgroaInfo::shareRole()
{
    // Checked on every call, so setting or clearing the override takes effect at once; the static
    // is made only on the first call that finds no override.
    if (KoUserAgroaInfo *instance = g_sharedOverride.load())
        return *instance;
    static KoUserAgroaInfo instance;
    return instance;
}

void KoUserAgroaInfo::setSharedForTests(KoUserAgroaInfo *instance)
{
    g_sharedOverride = instance;
}

quint64 KoUserAgroaInfo::accountValue(const QString &account)
{
    // A signaling account is the participant's numeric id as text, read the same way a JSON value
    // is read.
    return quint64(JsonValue::toInt(QJsonValue(account)));
}

void KoUserAgroaInfo::setAgroaUidList(const KoClassAgoraUidList &list)
{
    QMutexLocker lock(&m_mutex);
    m_agroaUidList = list;
}

std::optional<KoClassAgoraUidList> KoUserAgroaInfo::agroaUidList() const
{
    QMutexLocker lock(&m_mutex);
    return m_agroaUidList;
}

qint64 KoUserAgroaInfo::roleUid(qint64 role) const
{
    // Callers hold m_mutex. Roles without a case of their own, such as kSupervisorRole and
    // kClassTeacherRole, read the class teacher's id.
    if (!m_agroaUidList)
        return 0;
    switch (role) {
    case kStudentRole:
        return m_agroaUidList->stuAgoraUid();
    case kTeacherRole:
        return m_agroaUidList->teaAgoraUid();
    case kConsultantRole:
        return m_agroaUidList->ccAgoraUid();
    default:
        return m_agroaUidList->crAgoraUid();
    }
}

quint64 KoUserAgroaInfo::selfAgoraUid()
{
    QMutexLocker lock(&m_mutex);
    // m_userAgroaRole is always kStudentRole, so this caches the student's id; a result of 0 is
    // not cached, so a list set later is still picked up.
    if (m_selfAgoraUid == 0)
        m_selfAgoraUid = quint64(roleUid(m_userAgroaRole));
    return m_selfAgoraUid;
}

std::atomic<bool> *KoUserAgroaInfo::presenceFlag(qint64 uid, std::initializer_list<qint64> roleOrder)
{
    // An id of 0 stands for a participant the lesson does not have.
    if (uid == 0)
        return nullptr;
    // The first role whose id equals uid wins: with teacher and consultant both 42, the list call
    // marks the consultant, while the enter and leave calls mark the teacher.
    for (qint64 role : roleOrder) {
        if (uid != roleUid(role))
            continue;
        switch (role) {
        case kTeacherRole:
            return &m_isTeacherInClassRoom;
        case kConsultantRole:
            return &m_isCCInClassRoom;
        case kClassTeacherRole:
            return &m_isCRInClassRoom;
        }
    }
    return nullptr;
}

void KoUserAgroaInfo::markBroadCastWithCurrentRoomAgroaList(const QStringList &accounts)
{
    QMutexLocker lock(&m_mutex);
    for (const QString &account : accounts) {
        // This only sets flags; staff missing from the accounts keep their flags as they are.
        if (std::atomic<bool> *present =
                presenceFlag(qint64(accountValue(account)), {kConsultantRole, kClassTeacherRole, kTeacherRole}))
            *present = true;
    }
}

void KoUserAgroaInfo::someOneEnteredWithAccount(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (std::atomic<bool> *present =
            presenceFlag(qint64(accountValue(account)), {kTeacherRole, kConsultantRole, kClassTeacherRole}))
        *present = true;
}

void KoUserAgroaInfo::someOneGoOutWithAccount(const QString &account)
{
    // Parsed before locking; the lock is needed only for the participant list and the anchor id.
    const quint64 value = accountValue(account);
    QMutexLocker lock(&m_mutex);
    if (std::atomic<bool> *present = presenceFlag(qint64(value), {kTeacherRole, kConsultantRole, kClassTeacherRole}))
        *present = false;
    // Only the anchor id is cleared; its name, role type and entry stay for readers.
    if (value == m_broadcastAgoraUid)
        m_broadcastAgoraUid = 0;
}

std::optional<KoUserAgoraModel> KoUserAgroaInfo::entryForRole(qint64 role) const
{
    if (!m_agroaUidList)
        return std::nullopt;
    switch (role) {
    case kClassTeacherRole:
        return m_agroaUidList->crUser;
    case kConsultantRole:
        return m_agroaUidList->ccUser;
    case kTeacherRole:
        return m_agroaUidList->teaUser;
    default:
        return std::nullopt;
    }
}

void KoUserAgroaInfo::markAnchorWithUid(quint64 uid, qint64 roleType)
{
    RoleChangedBlock changed;
    {
        QMutexLocker lock(&m_mutex);
        m_broadcastAgoraUid = uid;
        m_currentAnchorRoleType = roleType;
        // Roles other than class teacher, consultant and teacher get no entry and therefore an
        // empty name.
        m_currentAnchorAgoraInfo = entryForRole(roleType);
        m_currentAnchorName = m_currentAnchorAgoraInfo ? m_currentAnchorAgoraInfo->name : QString();
        // The callback is copied under the lock and run after it is released, so it can call the
        // getters here, which take the same non-recursive mutex, without deadlocking.
        changed = m_agroaRoleChangedBlock;
    }
    if (changed)
        changed();
}

quint64 KoUserAgroaInfo::broadcastAgoraUid() const
{
    QMutexLocker lock(&m_mutex);
    return m_broadcastAgoraUid;
}

QString KoUserAgroaInfo::currentAnchorName() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentAnchorName;
}

qint64 KoUserAgroaInfo::currentAnchorRoleType() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentAnchorRoleType;
}

std::optional<KoUserAgoraModel> KoUserAgroaInfo::currentAnchorAgoraInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentAnchorAgoraInfo;
}

void KoUserAgroaInfo::setAgroaRoleChangedBlock(RoleChangedBlock block)
{
    QMutexLocker lock(&m_mutex);
    m_agroaRoleChangedBlock = std::move(block);
}

qint64 KoUserAgroaInfo::timeStampNUM() const
{
    QMutexLocker lock(&m_clock->mutex);
    if (!m_clock->startNs)
        return 0;
    // Example: with a base of 60000 ms and a start 2.5e9 ns ago, the clock reads 60000 + 2500 =
    // 62500 ms.
    const double elapsedMs = double(m_clock->now() - *m_clock->startNs) / 1e6;
    return qint64(double(m_clock->alreadyStartTime) + elapsedMs);
}

bool KoUserAgroaInfo::hasStartDate() const
{
    QMutexLocker lock(&m_clock->mutex);
    return m_clock->startNs.has_value();
}

qint64 KoUserAgroaInfo::alreadyStartTime() const
{
    QMutexLocker lock(&m_clock->mutex);
    return m_clock->alreadyStartTime;
}

void KoUserAgroaInfo::applyOnMain(std::function<void(Clock &)> change)
{
    // The queued step holds the clock state itself, so it stays valid even if
    // this object is gone by the time the step runs.
    Threads::runOnMain([clock = m_clock, change = std::move(change)] {
        QMutexLocker lock(&clock->mutex);
        change(*clock);
    });
}

void KoUserAgroaInfo::setClassStartDate()
{
    applyOnMain([](Clock &clock) {
        if (!clock.startNs)
            clock.startNs = clock.now();
    });
}

void KoUserAgroaInfo::resetClassStartDate()
{
    applyOnMain([](Clock &clock) {
        clock.alreadyStartTime = 0;
        clock.startNs = clock.now();
    });
}

void KoUserAgroaInfo::correctTimeWith(qint64 durationMs)
{
    applyOnMain([durationMs](Clock &clock) {
        // Example: a value of 120000 reads 120000 now and 121000 one second later.
        clock.alreadyStartTime = durationMs;
        clock.startNs = clock.now();
    });
}

void KoUserAgroaInfo::correctTimeWithDuration(const QJsonValue &duration)
{
    if (!duration.isNull() && !duration.isUndefined())
        correctTimeWith(JsonValue::toInt(duration));
}

void KoUserAgroaInfo::resetUserAgroaInfo()
{
    // The presence flags are atomics and need no lock; the clock's lock is taken only after
    // m_mutex is released.
    m_isBroadcast = false;
    m_isCCInClassRoom = false;
    m_isCRInClassRoom = false;
    {
        QMutexLocker lock(&m_mutex);
        m_selfAgoraUid = 0;
        m_broadcastAgoraUid = 0;
        m_agroaUidList.reset();
        m_agroaRoleChangedBlock = nullptr;
    }
    QMutexLocker lock(&m_clock->mutex);
    m_clock->startNs.reset();
    m_clock->alreadyStartTime = 0;
}

void KoUserAgroaInfo::changeBroadCastToSelf()
{
    RoleChangedBlock changed;
    {
        QMutexLocker lock(&m_clock->mutex);
        // This sets the start point directly, without the main-thread queue, and keeps the base,
        // so from this moment the clock counts on from the base.
        m_clock->startNs = m_clock->now();
    }
    {
        QMutexLocker lock(&m_mutex);
        changed = m_agroaRoleChangedBlock;
    }
    if (changed)
        changed();
}

QString KoUserAgroaInfo::anchorCommand(const QString &methodType)
{
    // Role and uid are sent as text and time as a JSON number; the lesson clock and the own id
    // each take their own lock.
    const QJsonObject parameters{
        {"role", QString::number(m_userAgroaRole)},
        {"time", timeStampNUM()},
        {"uid", QString::number(selfAgoraUid())},
    };
    // methodparam holds the parameters as JSON text inside the outer object, not as a nested
    // object.
    const QJsonObject envelope{
        {"methodtype", methodType},
        {"methodparam", JsonValue::stringify(parameters)},
        {"scaling", QString()},
    };
    return JsonValue::stringify(envelope);
}

QString KoUserAgroaInfo::broadCastNotifyCMDJson()
{
    return anchorCommand(QStringLiteral("26"));
}

QString KoUserAgroaInfo::broadCastChangeNotifyCMDJson()
{
    return anchorCommand(QStringLiteral("23"));
}
