/*
 * Enters a lesson in three chained steps: the class-info request, then the participant-list
 * request, then the classroom set-up, each started from the previous step's success callback.
 * m_enteringLesson blocks new entries while the chain runs, and m_entryStep numbers the steps so
 * that only the current reply's destruction, a failure or the final step clears it. The finished
 * classroom is kept in a QPointer, which openClassRoom reports until the lesson is left.
 */
#include "home/LessonEntry.h"

#include "classroom/KQLivingClassRoom.h"
#include "courses/KQCoursesModelManager.h"
#include "courses/KoUserAgroaInfo.h"
#include "network/DataProcessCenter.h"
#include "whiteboard/KoPenModel.h"

#include <QMetaMethod>
#include <QNetworkReply>

namespace {

const QString kParticipantsApi = QStringLiteral("common/getCourseUserList");

// An empty map when the course has no uuid; both requests send the same parameter.
QVariantMap courseParam(const CourseModel &course)
{
    QVariantMap param;
    if (!course.courseUuid.isNull())
        param.insert(QStringLiteral("courseUuid"), course.courseUuid);
    return param;
}

} // namespace

LessonEntry::LessonEntry(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

KQLivingClassRoom *LessonEntry::openClassRoom() const
{
    // The QPointer turns a destroyed classroom into null, so it no longer blocks a new entry.
    return m_classRoom && !m_classRoom->hasLeftClassRoom() ? m_classRoom.data() : nullptr;
}

void LessonEntry::getLivingClassInfoWith(const CourseModel &course)
{
    // A second entry would open a second classroom.
    if (m_enteringLesson || openClassRoom())
        return;
    // Set before the request so a second click during the fetch is ignored; a failure, the end of
    // the current reply or enterLivingRoomWith clears it.
    m_enteringLesson = true;
    QNetworkReply *reply = KQCoursesModelManager::handleClassInfoWithParam(
        courseParam(course), this,
        [this, course](const KQLivingClassInfo &livingClassInfo) { getAgroaUidListWith(course, livingClassInfo); },
        entryFailure());
    watchEntryStep(reply);
}

void LessonEntry::getAgroaUidListWith(const CourseModel &course, const KQLivingClassInfo &livingClassInfo)
{
    // This step watches its own reply; the step counter rises, so the destruction of the
    // class-info reply no longer ends the entry.
    QNetworkReply *reply = DataProcessCenter::getWithAPI<KoClassAgoraUidList>(
        kParticipantsApi, courseParam(course), this,
        [this, course, livingClassInfo](const DataProcessCenter::ModelResult<KoClassAgoraUidList> &result) {
            // A result that holds no list goes nowhere; the entry then ends when the reply is
            // destroyed.
            if (const auto *list = std::get_if<KoClassAgoraUidList>(&result))
                enterLivingRoomWith(course, *list, livingClassInfo);
        },
        entryFailure());
    watchEntryStep(reply);
}

// A failed fetch ends the entry with the failure's message (none for an empty
// answer or code 112).
std::function<void(const QString &message, int kind)> LessonEntry::entryFailure()
{
    return [this](const QString &message, int) {
        endEntry();
        if (m_host.showToast)
            m_host.showToast(message);
    };
}

void LessonEntry::watchEntryStep(QNetworkReply *reply)
{
    // Each step numbers itself, and only the latest step's reply can end the entry. A null reply
    // means no request is under way, so the entry ends at once.
    const int step = ++m_entryStep;
    if (!reply) {
        endEntry();
        return;
    }
    // An answer that calls neither callback ends the entry when its reply goes.
    connect(reply, &QObject::destroyed, this, [this, step] {
        if (m_entryStep == step)
            endEntry();
    });
}

void LessonEntry::endEntry()
{
    m_enteringLesson = false;
}

void LessonEntry::enterLivingRoomWith(const CourseModel &course, const KoClassAgoraUidList &agroaUidList,
                                      const KQLivingClassInfo &livingClassInfo)
{
    // Raising the step first keeps the participant reply's later destruction from ending a
    // following entry.
    ++m_entryStep;
    endEntry();
    // The entry has already ended when this returns: with an open lesson, no factory or no
    // receiver, nothing is reset or made.
    if (openClassRoom() || !m_host.makeClassRoom
        || !isSignalConnected(QMetaMethod::fromSignal(&LessonEntry::enterClassRoomRequested)))
        return;
    // The shared role and pen state are cleared before the new classroom is made.
    KoUserAgroaInfo::shareRole().resetUserAgroaInfo();
    KoPenModel::sharePen().resetPen();
    KQLivingClassRoom *classRoom = m_host.makeClassRoom();
    classRoom->setCourseModel(course);
    classRoom->setAgroaUidList(agroaUidList);
    classRoom->setLivingClassInfo(livingClassInfo);
    classRoom->setChannelProfile(0);
    // The block holds a QPointer to the entry, so a classroom that outlives it reloads nothing.
    classRoom->setReLoadMainWebviewBlock([reload = m_host.reloadCourseList, self = QPointer(this)] {
        if (self && reload)
            reload();
    });
    m_classRoom = classRoom;
    // The main window closes before the signal, so the receiver opens the classroom window after
    // it.
    if (m_host.closeMainWindow)
        m_host.closeMainWindow();
    emit enterClassRoomRequested(classRoom);
}
