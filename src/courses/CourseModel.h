#pragma once

#include "courses/CourseValueModel.h"
#include "courses/LessonTimes.h"
#include "foundation/ModelMapper.h"

// A lesson as the course-list page describes it (the "data" of its request 2).
// The mapped members carry the JSON names; start, end and length come from the
// card's day and times read at UTC+8, whatever the machine's zone.
class CourseModel : public LessonTimes<CourseModel>
{
public:
    QString courseUuid;
    CourseValueModel value;
    // Carried; the room's own values come from KQLivingClassInfo.
    QString commchannelid;
    QString courseType;
    QString recordId;
    QString signallingchannelid;
    QString tabId;
    QString jscallback;
    QString messageid;
    QString requesttype;

    KO_MODEL_FIELDS(courseUuid, value, commchannelid, courseType, recordId, signallingchannelid, tabId, jscallback,
                    messageid, requesttype)

    const QString &lessonDay() const { return value.courseDate; }
    const QString &lessonStartTime() const { return value.startTime; }
    const QString &lessonEndTime() const { return value.endTime; }
    static QTimeZone lessonZone() { return LessonDateParser::scheduleZone(); }
};
