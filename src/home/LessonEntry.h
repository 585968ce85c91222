#pragma once

#include "courses/CourseModel.h"
#include "courses/KQLivingClassInfo.h"
#include "courses/KoClassAgoraUidList.h"

#include <QObject>
#include <QPointer>

#include <functional>

class KQLivingClassRoom;
class QNetworkReply;

// The road from a lesson on the course list to its classroom: the room, then
// the participants, then a fresh room and pen state and a new classroom,
// handed over by enterClassRoomRequested once the main window is closed. A
// failed fetch ends the road with the failure's message. One lesson at a
// time: a request while an entry runs or a lesson is open is ignored.
class LessonEntry : public QObject
{
    Q_OBJECT

public:
    // What the entry needs from the screen that owns it.
    struct Host {
        std::function<void(const QString &text)> showToast;
        std::function<KQLivingClassRoom *()> makeClassRoom;
        std::function<void()> reloadCourseList; // when the classroom closes
        std::function<void()> closeMainWindow;
    };

    explicit LessonEntry(Host host, QObject *parent = nullptr);

    void getLivingClassInfoWith(const CourseModel &course);
    void getAgroaUidListWith(const CourseModel &course, const KQLivingClassInfo &livingClassInfo);
    // Nothing happens while nobody answers enterClassRoomRequested.
    void enterLivingRoomWith(const CourseModel &course, const KoClassAgoraUidList &agroaUidList,
                             const KQLivingClassInfo &livingClassInfo);

    bool isEnteringLesson() const { return m_enteringLesson; }
    // The classroom this entry opened, while its lesson has not been left.
    KQLivingClassRoom *openClassRoom() const;

signals:
    // The main window is closed; the classroom window should open with this
    // classroom, which the receiver takes.
    void enterClassRoomRequested(KQLivingClassRoom *classRoom);

private:
    void watchEntryStep(QNetworkReply *reply);
    std::function<void(const QString &message, int kind)> entryFailure();
    void endEntry();

    Host m_host;
    bool m_enteringLesson = false;
    int m_entryStep = 0;
    QPointer<KQLivingClassRoom> m_classRoom;
};
