#include "ControlRoutes.h"

#include "PushServer.h"
#include "ServiceState.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QJsonArray>

void ControlRoutes::install(QHttpServer &server)
{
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
        QString userMark = query.queryItemValue(QStringLiteral("userMark"), QUrl::FullyDecoded);
        if (userMark.isEmpty())
            userMark = query.queryItemValue(QStringLiteral("phone"), QUrl::FullyDecoded) + QStringLiteral("student");
        return QJsonObject{{QStringLiteral("sent"), m_push.sendSignedInElsewhere(userMark)}};
    }
    if (command == u"version") {
        const QString value = query.queryItemValue(QStringLiteral("value"), QUrl::FullyDecoded);
        if (!value.isEmpty())
            m_state.servedVersion = value;
        return QJsonObject{{QStringLiteral("version"), m_state.servedVersion}};
    }
    if (command == u"feedback")
        return QJsonObject{{QStringLiteral("feedback"), m_state.feedback}};
    if (command == u"push")
        return QJsonObject{{QStringLiteral("userMarks"), QJsonArray::fromStringList(m_push.connectedUserMarks())}};
    return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
}
