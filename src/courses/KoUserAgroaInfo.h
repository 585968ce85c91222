#pragma once

#include "courses/KoClassAgoraUidList.h"
#include "courses/KoUserAgoraModel.h"

#include <QJsonValue>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

// The room state of the running lesson: the student's own role and id, the
// participant list, which staff are present, who the anchor is, and the lesson
// clock (milliseconds since the lesson started, as the teacher last stated it).
//
// Threads: presence updates come from the signaling thread, anchor and reset
// from the main thread, and the clock is read everywhere. Presence flags are
// atomics; the rest is guarded by mutexes. The three clock commands hop to the
// main thread themselves and keep their order.
class KoUserAgroaInfo
{
public:
    // Nanoseconds on a steady clock; injectable so tests control time.
    using SteadyClock = std::function<qint64()>;
    using RoleChangedBlock = std::function<void()>;

    static constexpr qint64 kTeacherRole = 0;
    static constexpr qint64 kStudentRole = 1;
    static constexpr qint64 kSupervisorRole = 2;
    static constexpr qint64 kConsultantRole = 3;
    static constexpr qint64 kClassTeacherRole = 4;

    explicit KoUserAgroaInfo(SteadyClock clock = {});
    KoUserAgroaInfo(const KoUserAgroaInfo &) = delete;
    KoUserAgroaInfo &operator=(const KoUserAgroaInfo &) = delete;

    // The process-wide room state, made on first use.
    static KoUserAgroaInfo &shareRole();
    static void setSharedForTests(KoUserAgroaInfo *instance);

    // Participants and presence.
    qint64 userAgroaRole() const { return m_userAgroaRole; }
    void setAgroaUidList(const KoClassAgoraUidList &list);
    std::optional<KoClassAgoraUidList> agroaUidList() const;
    // The own id by role, taken from the participant list on first ask; 0 (and
    // asked again next time) while there is no list.
    quint64 selfAgoraUid();
    // The signaling channel's member accounts: marks present staff; never clears.
    void markBroadCastWithCurrentRoomAgroaList(const QStringList &accounts);
    void someOneEnteredWithAccount(const QString &account);
    // Clears the matching presence flag; the anchor leaving makes the anchor id
    // 0 but keeps its name, role and entry.
    void someOneGoOutWithAccount(const QString &account);
    bool isBroadcast() const { return m_isBroadcast; }
    bool isTeacherInClassRoom() const { return m_isTeacherInClassRoom; }
    bool isCCInClassRoom() const { return m_isCCInClassRoom; }
    bool isCRInClassRoom() const { return m_isCRInClassRoom; }
    bool isCcOrCrInClassRoom() const { return m_isCCInClassRoom || m_isCRInClassRoom; }

    // Anchor (main thread).
    void markAnchorWithUid(quint64 uid, qint64 roleType);
    quint64 broadcastAgoraUid() const;
    QString currentAnchorName() const;
    qint64 currentAnchorRoleType() const;
    std::optional<KoUserAgoraModel> currentAnchorAgoraInfo() const;
    void setAgroaRoleChangedBlock(RoleChangedBlock block);

    // Lesson clock: 0 until started, then the base plus the time since start.
    qint64 timeStampNUM() const;
    qint64 timeStamp() const { return timeStampNUM(); }
    bool hasStartDate() const;
    qint64 alreadyStartTime() const;
    // Starts the clock now unless it runs already.
    void setClassStartDate();
    // The lesson starts: the clock restarts at 0 from now.
    void resetClassStartDate();
    // The teacher's clock: reads the given milliseconds now and runs on.
    void correctTimeWith(qint64 durationMs);
    // The clock command's "duration" as received: JSON null or a missing
    // member changes nothing, anything else is read as integer milliseconds.
    void correctTimeWithDuration(const QJsonValue &duration);

    // Before each lesson: clears what belongs to the previous one. The own role,
    // the teacher's presence and the last anchor's name, role and entry stay.
    void resetUserAgroaInfo();

    // Unused by the classroom: takes the anchor role locally and the commands
    // that would announce it ("26" and "23").
    void changeBroadCastToSelf();
    QString broadCastNotifyCMDJson();
    QString broadCastChangeNotifyCMDJson();

private:
    struct Clock {
        SteadyClock now;
        mutable QMutex mutex;
        std::optional<qint64> startNs; // the start date on the steady clock
        qint64 alreadyStartTime = 0;   // lesson time in ms at the start date
    };

    static quint64 accountValue(const QString &account);
    std::optional<KoUserAgoraModel> entryForRole(qint64 role) const;
    qint64 roleUid(qint64 role) const;
    // The presence flag of the participant with the id, trying the roles in
    // the given order; none for an unknown id. Called with m_mutex held.
    std::atomic<bool> *presenceFlag(qint64 uid, std::initializer_list<qint64> roleOrder);
    QString anchorCommand(const QString &methodType);
    void applyOnMain(std::function<void(Clock &)> change);

    const qint64 m_userAgroaRole = kStudentRole;
    std::atomic<bool> m_isBroadcast{false};
    std::atomic<bool> m_isTeacherInClassRoom{false};
    std::atomic<bool> m_isCCInClassRoom{false};
    std::atomic<bool> m_isCRInClassRoom{false};

    mutable QMutex m_mutex; // guards the members below
    std::optional<KoClassAgoraUidList> m_agroaUidList;
    quint64 m_selfAgoraUid = 0;
    quint64 m_broadcastAgoraUid = 0;
    QString m_currentAnchorName;
    qint64 m_currentAnchorRoleType = 0;
    std::optional<KoUserAgoraModel> m_currentAnchorAgoraInfo;
    RoleChangedBlock m_agroaRoleChangedBlock;

    // Shared with queued clock changes so they never outlive their target.
    std::shared_ptr<Clock> m_clock;
};
