/*
 * Parses lesson times field by field with a regular expression and builds the moment in the given
 * zone.
 */
#include "courses/LessonDateParser.h"

#include <QRegularExpression>

namespace LessonDateParser {

QTimeZone scheduleZone()
{
    return QTimeZone(8 * 3600);
}

QDateTime parse(const QString &text, const QTimeZone &zone)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2}) (\d{1,2}):(\d{1,2}):(\d{1,2})\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    const auto field = [&match](int index) { return match.captured(index).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    // QDate and QTime reject impossible fields, such as 2018-02-30 or 25:00, which the pattern
    // alone lets through.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, zone);
}

QDateTime lessonMoment(const QString &day, const QString &timeOfDay, const QTimeZone &zone)
{
    // Example: "2018-06-01" and "19:30" are joined into "2018-06-01 19:30:00".
    return parse(QStringLiteral("%1 %2:00").arg(day, timeOfDay), zone);
}

} // namespace LessonDateParser
