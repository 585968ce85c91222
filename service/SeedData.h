#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// The small, fixed data the service starts with: two students, their lessons
// (one of them running now, so it can be entered) and a few coursewares.

struct Account
{
    QString phone;
    QString password;
    QString userName;
    QString loginName;
    QString userUuid;
    quint64 agoraUid = 0;
    bool isFirst = false;

    QString userMark() const { return phone + QStringLiteral("student"); }
};

struct Participant
{
    quint64 agoraUid = 0;
    QString name;

    QJsonObject toJson() const;
};

struct Lesson
{
    QString courseUuid;
    QString studentPhone;
    QDateTime start; // UTC, whole minutes
    QDateTime end;
    QString grade;
    QString subject;
    Participant teacher;
    Participant courseConsultant;
    Participant classTeacher;
    QString commChannelId;
    QString signallingChannelId;
    quint64 recordId = 0;

    // The key of the lesson's media channel, as the room answer hands it out.
    QString channelKey() const { return QStringLiteral("dev-channel-key-") + courseUuid; }
};

struct Courseware
{
    QString coursewareUuid;
    QString teacherUuid;
    QString name;
    int pageCount = 0;
    QString fileUrl;    // path inside the data folder, for download; empty when none
    QString ownerPhone; // the student who uploaded it; empty for the shared seed

    bool isVisibleTo(const QString &phone) const { return ownerPhone.isEmpty() || ownerPhone == phone; }
};

class SeedData
{
public:
    // Builds the seed around the given moment; the "now" lesson of each
    // student spans it in UTC+8 (the lesson day and times are written there).
    static SeedData make(const QDateTime &nowUtc);

    const QList<Account> &accounts() const { return m_accounts; }
    const QList<Lesson> &lessons() const { return m_lessons; }
    QList<Lesson> &lessons() { return m_lessons; }
    QList<Courseware> &coursewares() { return m_coursewares; }
    const QList<Courseware> &coursewares() const { return m_coursewares; }

    const Account *accountByPhone(const QString &phone) const;
    const Lesson *lesson(const QString &courseUuid) const;
    const Lesson *lessonByChannel(const QString &commChannelId) const;
    // The media user ids of everyone taking part in the lesson.
    QList<quint64> participantsOf(const Lesson &lesson) const;
    QList<Lesson> lessonsOf(const QString &phone) const;
    const Courseware *courseware(const QString &coursewareUuid) const;

    // The lesson as the course-list page hands it to the client on entering:
    // the lesson's id, its card ("value") and the carried channel fields.
    QJsonObject courseModel(const Lesson &lesson) const;

    static constexpr int kUtc8Offset = 8 * 3600;

private:
    QList<Account> m_accounts;
    QList<Lesson> m_lessons;
    QList<Courseware> m_coursewares;
};
