#pragma once

#include <QHttpServerResponse>

class PushServer;
class QHttpServer;
class QHttpServerRequest;
class QUrlQuery;
struct ServiceState;

// The test control path under /__control/, answered to loopback peers only:
//   requests         the HTTP requests received so far ({"requests": [...]})
//   clear            forgets them
//   kick?phone=P     (or userMark=M) sends {"reply":3} on the push socket
//   version?value=V  changes the version "common/getAppInfo" answers
//   feedback         the feedback texts received
//   push             the user marks holding a push connection
//   refuse?api=A&message=M  the next answer of the API A ("client/course/updateEndTime")
//                    is a refusal with the message M
//   lesson?endIn=N[&course=UUID]  the lesson (by default every lesson running
//                    now) ends in N minutes, at the next whole minute
class ControlRoutes
{
public:
    ControlRoutes(ServiceState &state, PushServer &push) : m_state(state), m_push(push) {}
    void install(QHttpServer &server);

    static bool isControlPath(const QString &path) { return path.startsWith(QLatin1String("/__control/")); }

private:
    QHttpServerResponse answer(const QString &command, const QHttpServerRequest &request);
    QHttpServerResponse moveLessons(const QUrlQuery &query);

    ServiceState &m_state;
    PushServer &m_push;
};
