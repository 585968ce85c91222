#pragma once

#include "courses/LessonTimes.h"
#include "foundation/ModelMapper.h"

// A lesson record of an older form, kept for completeness; nothing uses it.
// Its times are read in the machine's own zone.
class KQCourseModel : public LessonTimes<KQCourseModel>
{
public:
    QString courseUuid;
    QString courseDate;
    QString startTime;
    QString endTime;
    QString subject;
    QString teacherName;
    QString grade;
    QString classAppraiseUuid;
    QString classTeacherAppraiseUuid;
    qint64 courseType = 0;
    quint64 channelTeacherId = 0;
    bool isEndCourseModel = false;

    KO_MODEL_FIELDS(courseUuid, courseDate, startTime, endTime, subject, teacherName, grade, classAppraiseUuid,
                    classTeacherAppraiseUuid, courseType, channelTeacherId, isEndCourseModel)

    const QString &lessonDay() const { return courseDate; }
    const QString &lessonStartTime() const { return startTime; }
    const QString &lessonEndTime() const { return endTime; }
    static QTimeZone lessonZone() { return QTimeZone::systemTimeZone(); }
};
