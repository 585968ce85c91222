#pragma once

#include <QHttpServerResponse>

#include <optional>

class QHttpServer;
class QHttpServerRequest;
struct Account;
struct ServiceState;

// The HTTP API the client calls: signed login, newest version, a lesson's
// room and participants, courseware pages and lists, recording, end of
// lesson and feedback.
class ApiRoutes
{
public:
    explicit ApiRoutes(ServiceState &state) : m_state(state) {}
    void install(QHttpServer &server);

    // The login digest the client sends: SHA-512 (hex) of the SHA-512 (hex)
    // of phone "&" password ":" word, followed by the timestamp text.
    static QString signedPassword(const QString &phone, const QString &password, const QString &word,
                                  const QString &timestamp);
    static constexpr qint64 kLoginWindowSeconds = 5 * 60;

private:
    // The refusal set for the request's API through the control path, if
    // any; it is used up.
    std::optional<QHttpServerResponse> takeRefusal(const QHttpServerRequest &request);
    QHttpServerResponse login(const QHttpServerRequest &request);
    QHttpServerResponse appInfo(const QHttpServerRequest &request);
    QHttpServerResponse courseRoom(const Account &account, const QHttpServerRequest &request);
    QHttpServerResponse courseUsers(const Account &account, const QHttpServerRequest &request);
    QHttpServerResponse coursewarePages(const Account &account, const QHttpServerRequest &request);
    QHttpServerResponse coursewareList(const Account &account, const QHttpServerRequest &request);
    QHttpServerResponse record(const Account &account, const QHttpServerRequest &request);
    QHttpServerResponse updateEndTime(const Account &account, const QHttpServerRequest &request);
    QHttpServerResponse feedback(const Account &account, const QHttpServerRequest &request);

    ServiceState &m_state;
};
