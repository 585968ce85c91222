/*
 * Serves the test control commands under /__control/. `install` sends every command through one
 * handler that refuses non-loopback peers with 403 before anything is read or changed. `answer`
 * then dispatches on the command word: it reads or changes the shared ServiceState (request log,
 * served version, feedback, refusals, seed lessons) or asks the PushServer to send or list.
 * `moveLessons` rewrites lesson times in the seed in place, so any later answer built from the
 * seed shows the new times. An unknown command gets 404.
 */
#include "ControlRoutes.h"

#include "PushServer.h"
#include "ServiceState.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QUrlQuery>

void ControlRoutes::install(QHttpServer &server)
{
    // `<arg>` captures a single path segment as the command word.
    server.route("/__control/<arg>", [this](const QString &command, const QHttpServerRequest &request) {
        if (!request.remoteAddress().isLoopback())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden);
        return answer(command, request);
    });
}

QHttpServerResponse ControlRoutes::answer(const QString &command, const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    if (command == u"requests")
        return QJsonObject{{QStringLiteral("requests"), m_state.log.entries()}};
    if (command == u"clear") {
        m_state.log.clear();
        return QJsonObject{{QStringLiteral("cleared"), true}};
    }
    if (command == u"kick") {
        // An explicit userMark wins. Otherwise the mark is the phone with the word student
        // appended, e.g. phone=123 gives 123student. With neither given, the mark is just student.
        QString userMark = query.queryItemValue(QStringLiteral("userMark"), QUrl::FullyDecoded);
        if (userMark.isEmpty())
            userMark = query.queryItemValue(QStringLiteral("phone"), QUrl::FullyDecoded) + QStringLiteral("student");
        return QJsonObject{{QStringLiteral("sent"), m_push.sendSignedInElsewhere(userMark)}};
    }
    if (command == u"version") {
        // An empty or absent value leaves the version unchanged, so the command then only reads
        // it.
        const QString value = query.queryItemValue(QStringLiteral("value"), QUrl::FullyDecoded);
        if (!value.isEmpty())
            m_state.servedVersion = value;
        return QJsonObject{{QStringLiteral("version"), m_state.servedVersion}};
    }
    if (command == u"feedback")
        return QJsonObject{{QStringLiteral("feedback"), m_state.feedback}};
    if (command == u"refuse") {
        const QString api = query.queryItemValue(QStringLiteral("api"), QUrl::FullyDecoded);
        if (api.isEmpty())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::BadRequest);
        // The entry is keyed by api, and an absent message is stored as empty text.
        m_state.refusals.insert(api, query.queryItemValue(QStringLiteral("message"), QUrl::FullyDecoded));
        return QJsonObject{{QStringLiteral("refuse"), api}};
    }
    if (command == u"lesson")
        return moveLessons(query);
    if (command == u"push")
        return QJsonObject{{QStringLiteral("userMarks"), QJsonArray::fromStringList(m_push.connectedUserMarks())}};
    return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
}

QHttpServerResponse ControlRoutes::moveLessons(const QUrlQuery &query)
{
    bool isNumber = false;
    // endIn is read without percent decoding. Non-numbers, negatives and anything above 1440
    // minutes (one day) get 400.
    const qint64 minutes = query.queryItemValue(QStringLiteral("endIn")).toLongLong(&isNumber);
    if (!isNumber || minutes < 0 || minutes > 24 * 60)
        return QHttpServerResponse(QHttpServerResponse::StatusCode::BadRequest);
    const QString course = query.queryItemValue(QStringLiteral("course"), QUrl::FullyDecoded);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The course list shows whole minutes: the end moves to the next one.
    const qint64 endMs = now.toMSecsSinceEpoch() + minutes * 60000;
    // Rounds up to a whole minute, e.g. now 10:00:20.000 with endIn=5 gives 10:05:20, and (ms +
    // 59999) / 60000 * 60000 moves it to 10:06:00. An end already on an exact minute stays where
    // it is.
    const QDateTime end = QDateTime::fromMSecsSinceEpoch((endMs + 59999) / 60000 * 60000, Qt::UTC);
    QJsonArray moved;
    for (Lesson &lesson : m_state.seed.lessons()) {
        // Without course, only lessons running at this instant are moved. With course, every
        // lesson of that course is moved, running or not.
        const bool named = course.isEmpty() ? lesson.start <= now && now < lesson.end : lesson.courseUuid == course;
        if (!named)
            continue;
        lesson.end = end;
        // A lesson that would start at or after its new end gets a start one hour before that end,
        // so start stays before end.
        if (lesson.start >= end)
            lesson.start = end.addSecs(-60 * 60);
        moved.append(QJsonObject{{QStringLiteral("courseUuid"), lesson.courseUuid},
                                 {QStringLiteral("startMs"), double(lesson.start.toMSecsSinceEpoch())},
                                 {QStringLiteral("endMs"), double(lesson.end.toMSecsSinceEpoch())}});
    }
    return QJsonObject{{QStringLiteral("lessons"), moved}};
}
