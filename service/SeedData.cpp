/*
 * Builds a fixed seed of two student accounts, five lessons and two shared coursewares, with
 * lesson times computed around a given moment at UTC+8. Records are looked up by linear scans.
 * Lookups return pointers into the lists, which stay valid only while a list is not changed
 * through the non-const accessors. courseModel turns a lesson into the JSON the client gets, with
 * its date and times written at UTC+8.
 */
#include "SeedData.h"

#include <QTime>

namespace {

QDateTime atUtc8(const QDate &day, const QTime &time)
{
    // Reads the day and time as UTC+8 wall-clock time and answers the same instant in UTC; for
    // example, 19:00 at UTC+8 is 11:00 UTC.
    return QDateTime(day, time, Qt::OffsetFromUTC, SeedData::kUtc8Offset).toUTC();
}

// The lesson running now: from five minutes ago (whole minutes) for an hour,
// kept inside today's date at UTC+8 so the card's day and times describe it.
std::pair<QDateTime, QDateTime> windowAround(const QDateTime &nowUtc)
{
    const QDateTime now = nowUtc.toOffsetFromUtc(SeedData::kUtc8Offset);
    const QDate today = now.date();
    // At 10:07:42 UTC+8 the start is 10:02:42, which is cut to 10:02, and the end becomes 11:02.
    QDateTime start = now.addSecs(-5 * 60);
    start.setTime(QTime(start.time().hour(), start.time().minute()));
    // At 00:03, going five minutes back lands on the previous day, so the start is clamped to
    // 00:00 today.
    if (start.date() != today)
        start = QDateTime(today, QTime(0, 0), Qt::OffsetFromUTC, SeedData::kUtc8Offset);
    QDateTime end = start.addSecs(60 * 60);
    // At 23:30 the hour would end at 00:25 tomorrow, so the end is clamped to 23:59.
    if (end.date() != today)
        end = QDateTime(today, QTime(23, 59), Qt::OffsetFromUTC, SeedData::kUtc8Offset);
    return {start.toUTC(), end.toUTC()};
}

} // namespace

QJsonObject Participant::toJson() const
{
    // The uid goes to JSON as a double; the six-digit seed uids are represented exactly.
    return {{QStringLiteral("agoraUid"), double(agoraUid)}, {QStringLiteral("name"), name}};
}

SeedData SeedData::make(const QDateTime &nowUtc)
{
    SeedData seed;
    // Fields in order: phone, password, display name, login name, user uuid, media uid and
    // isFirst. Only the second account is marked first.
    seed.m_accounts = {
        {QStringLiteral("13800000001"), QStringLiteral("123456"), QStringLiteral("张小明"),
         QStringLiteral("zhangxiaoming"), QStringLiteral("stu-0001-zhang"), 200001, false},
        {QStringLiteral("13800000002"), QStringLiteral("123456"), QStringLiteral("李小红"),
         QStringLiteral("lixiaohong"), QStringLiteral("stu-0002-li"), 200002, true},
    };

    const Participant teacherWang{100001, QStringLiteral("王老师")};
    const Participant teacherLiu{100002, QStringLiteral("刘老师")};
    const Participant consultant{300001, QStringLiteral("陈顾问")};
    const Participant classTeacher{400001, QStringLiteral("赵班主任")};

    // today is taken at UTC+8, the same calendar day windowAround uses, so the dated lessons below
    // are placed relative to it.
    const auto [nowStart, nowEnd] = windowAround(nowUtc);
    const QDate today = nowUtc.toOffsetFromUtc(kUtc8Offset).date();
    // Every lesson shares the consultant and class teacher, and its two channel ids are derived
    // from its course uuid; course-1001 gives rtc-course-1001 and sig-course-1001.
    const auto lesson = [&](const QString &uuid, const QString &phone, QDateTime start, QDateTime end,
                            const QString &grade, const QString &subject, const Participant &teacher, quint64 recordId) {
        return Lesson{uuid, phone, start, end, grade, subject, teacher, consultant, classTeacher,
                      QStringLiteral("rtc-") + uuid, QStringLiteral("sig-") + uuid, recordId};
    };
    // Each student has one lesson spanning now, plus lessons at fixed UTC+8 times on other days.
    seed.m_lessons = {
        lesson(QStringLiteral("course-1001"), QStringLiteral("13800000001"), nowStart, nowEnd,
               QStringLiteral("初二"), QStringLiteral("数学"), teacherWang, 5001),
        lesson(QStringLiteral("course-1002"), QStringLiteral("13800000001"),
               atUtc8(today.addDays(1), QTime(19, 0)), atUtc8(today.addDays(1), QTime(19, 45)),
               QStringLiteral("初二"), QStringLiteral("英语"), teacherLiu, 5002),
        lesson(QStringLiteral("course-1003"), QStringLiteral("13800000001"),
               atUtc8(today.addDays(-1), QTime(18, 0)), atUtc8(today.addDays(-1), QTime(18, 45)),
               QStringLiteral("初二"), QStringLiteral("物理"), teacherWang, 5003),
        lesson(QStringLiteral("course-2001"), QStringLiteral("13800000002"), nowStart, nowEnd,
               QStringLiteral("高一"), QStringLiteral("化学"), teacherLiu, 5004),
        lesson(QStringLiteral("course-2002"), QStringLiteral("13800000002"),
               atUtc8(today.addDays(2), QTime(10, 0)), atUtc8(today.addDays(2), QTime(11, 0)),
               QStringLiteral("高一"), QStringLiteral("数学"), teacherWang, 5005),
    };

    // These have no file and no owner, so isVisibleTo answers true for every phone.
    seed.m_coursewares = {
        {QStringLiteral("cw-3001"), QStringLiteral("tea-100001"), QStringLiteral("一次函数图像"), 5, {}, {}},
        {QStringLiteral("cw-3002"), QStringLiteral("tea-100002"), QStringLiteral("英语阅读训练"), 3, {}, {}},
    };
    return seed;
}

const Account *SeedData::accountByPhone(const QString &phone) const
{
    for (const Account &account : m_accounts)
        if (account.phone == phone)
            return &account;
    return nullptr;
}

const Lesson *SeedData::lesson(const QString &courseUuid) const
{
    for (const Lesson &lesson : m_lessons)
        if (lesson.courseUuid == courseUuid)
            return &lesson;
    return nullptr;
}

const Lesson *SeedData::lessonByChannel(const QString &commChannelId) const
{
    // An empty id never matches, even a lesson whose channel id is empty.
    for (const Lesson &lesson : m_lessons)
        if (!commChannelId.isEmpty() && lesson.commChannelId == commChannelId)
            return &lesson;
    return nullptr;
}

QList<quint64> SeedData::participantsOf(const Lesson &lesson) const
{
    // The order is teacher, consultant, class teacher, then the student if the phone has an
    // account; any zero uid is removed.
    QList<quint64> uids{lesson.teacher.agoraUid, lesson.courseConsultant.agoraUid,
                        lesson.classTeacher.agoraUid};
    if (const Account *student = accountByPhone(lesson.studentPhone))
        uids.append(student->agoraUid);
    uids.removeAll(0);
    return uids;
}

QList<Lesson> SeedData::lessonsOf(const QString &phone) const
{
    QList<Lesson> found;
    // Returns copies of the matching lessons in seed order; an unknown phone gives an empty list.
    for (const Lesson &lesson : m_lessons)
        if (lesson.studentPhone == phone)
            found.append(lesson);
    return found;
}

const Courseware *SeedData::courseware(const QString &coursewareUuid) const
{
    for (const Courseware &courseware : m_coursewares)
        if (courseware.coursewareUuid == coursewareUuid)
            return &courseware;
    return nullptr;
}

QJsonObject SeedData::courseModel(const Lesson &lesson) const
{
    // Converted back to UTC+8 so that courseDate, startTime and endTime read as they were built in
    // make.
    const QDateTime start = lesson.start.toOffsetFromUtc(kUtc8Offset);
    const QDateTime end = lesson.end.toOffsetFromUtc(kUtc8Offset);
    // With no account for the phone, studentName is empty.
    const Account *student = accountByPhone(lesson.studentPhone);
    const QJsonObject value{
        {QStringLiteral("bgColor"), QStringLiteral("#e94f63")},
        {QStringLiteral("courseDate"), start.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("startTime"), start.toString(QStringLiteral("HH:mm"))},
        {QStringLiteral("endTime"), end.toString(QStringLiteral("HH:mm"))},
        {QStringLiteral("grade"), lesson.grade},
        {QStringLiteral("subject"), lesson.subject},
        {QStringLiteral("subjectVersion"), QStringLiteral("人教版")},
        {QStringLiteral("studentName"), student ? student->userName : QString()},
        {QStringLiteral("teacherName"), lesson.teacher.name},
        {QStringLiteral("studentSex"), QStringLiteral("1")},
        {QStringLiteral("studyStatus"), QStringLiteral("0")},
        {QStringLiteral("lateShow"), QStringLiteral("0")},
        {QStringLiteral("startClass"), QStringLiteral("0")},
        {QStringLiteral("monthPoint"), QString()},
        {QStringLiteral("otherPoint"), QString()},
        {QStringLiteral("termPoint"), QString()},
    };
    // recordId is sent as a decimal string; apart from the lesson's id and channel ids, the
    // top-level fields are fixed.
    return {
        {QStringLiteral("courseUuid"), lesson.courseUuid},
        {QStringLiteral("value"), value},
        {QStringLiteral("commchannelid"), lesson.commChannelId},
        {QStringLiteral("signallingchannelid"), lesson.signallingChannelId},
        {QStringLiteral("recordId"), QString::number(lesson.recordId)},
        {QStringLiteral("courseType"), QStringLiteral("1")},
        {QStringLiteral("tabId"), QStringLiteral("0")},
        {QStringLiteral("jscallback"), QString()},
        {QStringLiteral("messageid"), QString()},
        {QStringLiteral("requesttype"), QStringLiteral("2")},
    };
}
