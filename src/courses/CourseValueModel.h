#pragma once

#include "foundation/ModelMapper.h"

// The lesson card of the course list, all texts. courseDate ("2018-06-01"),
// startTime and endTime ("19:30") give the lesson's times; grade and subject
// are shown in the classroom; the rest is carried.
struct CourseValueModel {
    QString bgColor;
    QString courseDate;
    QString endTime;
    QString grade;
    QString lateShow;
    QString monthPoint;
    QString otherPoint;
    QString startClass;
    QString startTime;
    QString studentName;
    QString teacherName;
    QString studentSex;
    QString studyStatus;
    QString subject;
    QString subjectVersion;
    QString termPoint;

    KO_MODEL_FIELDS(bgColor, courseDate, endTime, grade, lateShow, monthPoint, otherPoint, startClass, startTime,
                    studentName, teacherName, studentSex, studyStatus, subject, subjectVersion, termPoint)
};
