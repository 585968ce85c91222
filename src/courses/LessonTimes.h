#pragma once

#include "courses/LessonDateParser.h"

#include <QDateTime>
#include <QtGlobal>


// The start, end and length of a lesson derived from its day and times of day.
// A lesson model derives from LessonTimes<itself> and provides lessonDay(),
// lessonStartTime(), lessonEndTime() and lessonZone().
//
// Each value can be set; until it is, it is computed from the texts on every
// read. Nothing is cached by a read, so a text that does not parse yet (0 or an
// invalid date) is simply read again next time, and reads from several threads
// never write to the model.
template <class Lesson> class LessonTimes
{
public:
    QDateTime detailStartDate() const
    {
        if (m_detailStartDate.isValid())
            return m_detailStartDate;
        return LessonDateParser::lessonMoment(lesson().lessonDay(), lesson().lessonStartTime(), lesson().lessonZone());
    }
    void setDetailStartDate(const QDateTime &date) { m_detailStartDate = date; }

    QDateTime detailEndtDate() const
    {
        if (m_detailEndtDate.isValid())
            return m_detailEndtDate;
        return LessonDateParser::lessonMoment(lesson().lessonDay(), lesson().lessonEndTime(), lesson().lessonZone());
    }
    void setDetailEndtDate(const QDateTime &date) { m_detailEndtDate = date; }

    // Whole Unix seconds; 0 while the start does not parse.
    qint64 startTimeStamp() const { return m_startTimeStamp != 0 ? m_startTimeStamp : secondsSinceEpoch(detailStartDate()); }
    void setStartTimeStamp(qint64 seconds) { m_startTimeStamp = seconds; }

    qint64 endTimeStamp() const { return m_endTimeStamp != 0 ? m_endTimeStamp : secondsSinceEpoch(detailEndtDate()); }
    void setEndTimeStamp(qint64 seconds) { m_endTimeStamp = seconds; }

    // Seconds from now to the start, negative once the lesson has begun.
    qint64 timerIntervalOfStartTime(const QDateTime &now = QDateTime::currentDateTimeUtc()) const
    {
        const QDateTime start = detailStartDate();
        return start.isValid() ? wholeSeconds(now.msecsTo(start)) : 0;
    }

    // The lesson's length in seconds; a length set above 0 (the scheduled one
    // plus granted extensions) wins over the card's times. 0 while either time
    // does not parse.
    qint64 courseTotalTime() const
    {
        if (m_courseTotalTime > 0)
            return m_courseTotalTime;
        const QDateTime start = detailStartDate();
        const QDateTime end = detailEndtDate();
        if (!start.isValid() || !end.isValid())
            return 0;
        return wholeSeconds(start.msecsTo(end));
    }
    void setCourseTotalTime(qint64 seconds) { m_courseTotalTime = seconds; }

private:
    const Lesson &lesson() const { return static_cast<const Lesson &>(*this); }

    static qint64 secondsSinceEpoch(const QDateTime &date) { return date.isValid() ? wholeSeconds(date.toMSecsSinceEpoch()) : 0; }
    static qint64 wholeSeconds(qint64 msecs) { return msecs / 1000; } // truncates toward zero

    QDateTime m_detailStartDate;
    QDateTime m_detailEndtDate;
    qint64 m_startTimeStamp = 0;
    qint64 m_endTimeStamp = 0;
    qint64 m_courseTotalTime = 0;
};
