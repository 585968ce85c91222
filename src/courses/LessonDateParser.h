#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// Reads the lesson times that the course list gives as a day ("2018-06-01")
// and a time of day ("19:30"). The fields are parsed by hand and joined in the
// given zone, so the result never depends on the machine's own zone and never
// fails in a daylight-saving gap of it.
namespace LessonDateParser {

// The zone lessons are scheduled in: a fixed UTC+8 with no daylight saving.
QTimeZone scheduleZone();

// Parses "yyyy-MM-dd HH:mm:ss" in the zone; an invalid date/time when the text
// does not have that form or names no real day and time.
QDateTime parse(const QString &text, const QTimeZone &zone);

// The moment of the day and time of day (seconds 00); invalid when either does
// not parse.
QDateTime lessonMoment(const QString &day, const QString &timeOfDay, const QTimeZone &zone);

} // namespace LessonDateParser
