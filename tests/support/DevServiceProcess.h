#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>

// The local service started on free ports for an integration test, with
// small synchronous HTTP helpers. The process is stopped when the object goes.
// The program is the service of this build.
class DevServiceProcess
{
public:
    struct Reply
    {
        int status = 0; // HTTP status, 0 when no answer came
        QByteArray body;
        QJsonObject json() const;
    };

    static constexpr const char *kPhone = "13800000001";
    static constexpr const char *kPassword = "123456";
    static constexpr const char *kSignWord = "devkey";
    // The lesson of now of kPhone's student, and its media channel.
    static constexpr const char *kLessonNow = "course-1001";
    static constexpr const char *kMediaChannel = "rtc-course-1001";
    static constexpr const char *kMediaKey = "dev-channel-key-course-1001";
    static constexpr quint64 kStudentUid = 200001;
    static constexpr quint64 kTeacherUid = 100001;
    // Another member the lesson of now lets into its media channel.
    static constexpr quint64 kConsultantUid = 300001;

    explicit DevServiceProcess(const QStringList &extraArguments = {});
    ~DevServiceProcess();

    // Starts the service and waits for its ready line; false with the reason.
    bool start(QString *errorText);
    // Sends SIGTERM and waits for the process to end; answers its exit code,
    // or -1 when it crashed or did not end in time.
    int stop();
    quint16 httpPort() const { return m_httpPort; }
    quint16 pushPort() const { return m_pushPort; }
    QUrl signalingUrl() const { return m_signalingUrl; }
    qint64 processId() const { return m_process.processId(); }
    QUrl url(const QString &pathAndQuery) const;
    // The media relay at /media on the HTTP port.
    QUrl mediaUrl() const;

    // The signed login parameters the client sends.
    static QJsonObject loginParams(const QString &phone, const QString &password, const QString &word,
                                   qint64 timestamp);
    // Signs in with a correctly signed request; answers the token (empty on failure).
    QString login(const QString &phone = kPhone, const QString &password = kPassword);

    Reply postJson(const QString &path, const QJsonObject &params, const QString &token = {});
    Reply get(const QString &pathAndQuery, const QString &token = {});
    Reply send(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body = {});
    QNetworkAccessManager &network() { return m_network; }

private:
    QStringList m_arguments;
    QProcess m_process;
    QNetworkAccessManager m_network;
    quint16 m_httpPort = 0;
    quint16 m_pushPort = 0;
    QUrl m_signalingUrl;
};
