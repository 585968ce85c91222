#include "media/MediaControl.h"

#include "ServiceState.h"
#include "media/MediaRelay.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QUrlQuery>

namespace {

std::optional<bool> queryFlag(const QUrlQuery &query, const QString &key)
{
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key) == u"1";
}

} // namespace

void MediaControl::install(QHttpServer &server)
{
    server.route("/__control/media/<arg>", [this](const QString &command, const QHttpServerRequest &request) {
        if (!request.remoteAddress().isLoopback())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden);
        return answer(command, request);
    });
}

QHttpServerResponse MediaControl::answer(const QString &command, const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    if (command == u"received")
        return QJsonObject{{QStringLiteral("received"), m_relay.received()}};
    if (command == u"drop")
        return QJsonObject{{QStringLiteral("dropped"),
                            m_relay.drop(query.queryItemValue(QStringLiteral("uid")).toULongLong())}};
    if (command == u"teacher") {
        const QString action = query.queryItemValue(QStringLiteral("action"));
        if (action == u"join") {
            const Lesson *lesson = m_state.seed.lesson(query.queryItemValue(QStringLiteral("course")));
            if (!lesson)
                return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
            return QJsonObject{{QStringLiteral("joined"), m_relay.teacherJoin(*lesson)}};
        }
        if (action == u"mute") {
            m_relay.teacherMute(queryFlag(query, QStringLiteral("video")), queryFlag(query, QStringLiteral("audio")));
            return QJsonObject{{QStringLiteral("muted"), true}};
        }
        if (action == u"leave") {
            m_relay.teacherLeave();
            return QJsonObject{{QStringLiteral("left"), true}};
        }
    }
    return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
}
