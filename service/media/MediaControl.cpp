/*
 * Serves the media relay's test commands over HTTP: install routes each /__control/media/<command>
 * request through a loopback check, and answer turns the command into a call on the relay thread,
 * whose JSON becomes the response.
 */
#include "media/MediaControl.h"

#include "media/MediaRelayThread.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QUrlQuery>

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
    if (command == u"sound")
        return m_relay.recentSound(query.queryItemValue(QStringLiteral("uid")).toULongLong());
    // A uid that is missing or not a number parses as 0, and drop(0) cuts every connection and the
    // scripted teacher.
    if (command == u"drop")
        return QJsonObject{{QStringLiteral("dropped"),
                            m_relay.drop(query.queryItemValue(QStringLiteral("uid")).toULongLong())}};
    return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
}
