/*
 * Checks that CourseModel reads a lesson card's date and clock texts as UTC+8 under any local zone
 * of the process. Unparsable dates give zero times and are read again once the date is fixed.
 * Values set directly win over those read from the card.
 */
#include "courses/CourseModel.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdlib>
#include <ctime>

namespace {

// Runs the test body with the process's local zone set to the given one.
class ScopedLocalZone
{
public:
    // Records whether TZ was set and its old value, then sets the zone; tzset makes the C library
    // read TZ again.
    explicit ScopedLocalZone(const char *zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Puts back the old TZ, or removes it if there was none, so later tests run in the original
    // zone.
    ~ScopedLocalZone()
    {
        if (m_hadZone)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone;
    QByteArray m_previous;
};

// Builds the model the way the list page delivers it, with the times nested under "value".
CourseModel courseFromPage(const QString &day, const QString &start, const QString &end)
{
    QJsonObject value{{"courseDate", day}, {"startTime", start}, {"endTime", end}, {"grade", "三年级"}};
    return ModelMapper::fromJson<CourseModel>(QJsonObject{{"courseUuid", "c-1"}, {"value", value}});
}

struct LessonCase {
    const char *day;
    const char *start;
    const char *end;
    qint64 startSeconds;
    qint64 endSeconds;
};

TEST(LessonTimes, ReadsTheCardAtUtcPlus8WhateverTheLocalZone)
{
    // Worked example: 2018-06-01 19:30 at UTC+8 is 11:30 UTC, and 1527811200 + 41400 = 1527852600;
    // the 45-minute lesson gives 2700 seconds.
    const LessonCase cases[] = {
        {"2018-06-01", "19:30", "20:15", 1527852600, 1527855300},
        // 02:30 on this day does not exist in New York (clocks jump 02:00 -> 03:00).
        {"2018-03-11", "02:30", "03:15", 1520706600, 1520709300},
        // 01:30 on this day happens twice in New York.
        {"2018-11-04", "01:30", "02:15", 1541266200, 1541268900},
    };
    // If the card were read in local time, the New York runs would shift the two daylight-saving
    // cases or make them ambiguous.
    for (const char *zone : {"Asia/Shanghai", "America/New_York"}) {
        ScopedLocalZone local(zone);
        for (const LessonCase &lesson : cases) {
            SCOPED_TRACE(std::string(zone) + " " + lesson.day + " " + lesson.start);
            const CourseModel course = courseFromPage(lesson.day, lesson.start, lesson.end);
            EXPECT_EQ(course.courseUuid, "c-1");
            EXPECT_EQ(course.startTimeStamp(), lesson.startSeconds);
            EXPECT_EQ(course.endTimeStamp(), lesson.endSeconds);
            EXPECT_EQ(course.courseTotalTime(), 2700);
            EXPECT_EQ(course.detailStartDate().toSecsSinceEpoch(), lesson.startSeconds);
        }
    }
}

TEST(LessonTimes, AnUnparsableCardGivesZeroAndIsReadAgain)
{
    // The bad dates are empty, month 13, February 30, the wrong field order, and trailing text.
    for (const char *badDay : {"", "2018-13-01", "2018-02-30", "01-06-2018", "2018-06-01x"}) {
        SCOPED_TRACE(badDay);
        CourseModel course = courseFromPage(badDay, "19:30", "20:15");
        EXPECT_FALSE(course.detailStartDate().isValid());
        EXPECT_EQ(course.startTimeStamp(), 0);
        EXPECT_EQ(course.endTimeStamp(), 0);
        EXPECT_EQ(course.courseTotalTime(), 0);
        EXPECT_EQ(course.timerIntervalOfStartTime(), 0);

        // After the date is fixed the times come out right, so the zero results were not kept.
        course.value.courseDate = "2018-06-01";
        EXPECT_EQ(course.startTimeStamp(), 1527852600);
        EXPECT_EQ(course.courseTotalTime(), 2700);
    }
}

TEST(LessonTimes, SetValuesWinOverTheCard)
{
    CourseModel course = courseFromPage("2018-06-01", "19:30", "20:15");
    course.setCourseTotalTime(3300);
    EXPECT_EQ(course.courseTotalTime(), 3300);
    course.setStartTimeStamp(42);
    EXPECT_EQ(course.startTimeStamp(), 42);

    // The interval is counted from the card's start, 1527852600, not from the 42 set above. Ten
    // minutes before gives 600, and five minutes after gives -300.
    const QDateTime tenMinutesBefore = QDateTime::fromSecsSinceEpoch(1527852600 - 600);
    EXPECT_EQ(course.timerIntervalOfStartTime(tenMinutesBefore), 600);
    EXPECT_EQ(course.timerIntervalOfStartTime(tenMinutesBefore.addSecs(900)), -300);
}

} // namespace
