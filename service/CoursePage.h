#pragma once

#include <QHttpServerResponse>

class QHttpServer;
class QHttpServerRequest;
struct ServiceState;

// The course-list page the client shows in its main window, its script and
// style, the courseware page pictures, and the small static answers for the
// maker's web site and the installer download.
class CoursePage
{
public:
    explicit CoursePage(ServiceState &state) : m_state(state) {}
    void install(QHttpServer &server);

private:
    QHttpServerResponse page(const QHttpServerRequest &request) const;
    // What the page script needs, as JSON: the student and the lessons, or
    // {"valid": false} for a token that names no session.
    QByteArray pageState(const QHttpServerRequest &request) const;
    QHttpServerResponse pageImage(const QString &coursewareUuid, const QString &fileName) const;

    ServiceState &m_state;
};
