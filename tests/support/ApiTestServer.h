#pragma once

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

// A real HTTP server on 127.0.0.1 that answers every request with the reply
// the test set, and remembers the last request it saw.
class ApiTestServer
{
public:
    struct Reply
    {
        QByteArray body;
        QByteArray contentType = "application/json"; // empty: no Content-Type header
        QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;
    };
    struct SeenRequest
    {
        QUrl url;
        QByteArray body;
        QByteArray contentType;
        std::optional<QByteArray> token; // nothing when the header was absent
    };

    ApiTestServer()
    {
        m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            SeenRequest seen{request.url(), request.body(), request.value("Content-Type"), std::nullopt};
            for (const auto &[name, value] : request.headers()) {
                if (name.compare("token", Qt::CaseInsensitive) == 0)
                    seen.token = value;
            }
            m_last = seen;
            m_seen.append(seen);
            ++m_requestCount;
            if (m_onRequest)
                m_onRequest(seen);
            const auto forPath = m_pathReplies.find(request.url().path());
            const Reply &reply = forPath != m_pathReplies.end() ? forPath->second : m_reply;
            if (reply.contentType.isEmpty())
                responder.write(reply.body, {}, reply.status);
            else
                responder.write(reply.body, {{"Content-Type", reply.contentType}}, reply.status);
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }
    void setReply(const Reply &reply) { m_reply = reply; }
    void setReply(const QByteArray &jsonBody) { m_reply = Reply{jsonBody}; }
    // The reply to requests for one path ("/client/course/record"), in place
    // of the common one.
    void setReplyFor(const QString &path, const QByteArray &jsonBody) { m_pathReplies[path] = Reply{jsonBody}; }
    // Called with each request as it arrives, before it is answered.
    void setOnRequest(std::function<void(const SeenRequest &)> onRequest) { m_onRequest = std::move(onRequest); }
    const SeenRequest &lastRequest() const { return m_last; }
    // Every request seen, oldest first.
    const QList<SeenRequest> &requests() const { return m_seen; }
    int requestCount() const { return m_requestCount; }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    Reply m_reply;
    std::map<QString, Reply> m_pathReplies;
    SeenRequest m_last;
    QList<SeenRequest> m_seen;
    int m_requestCount = 0;
    std::function<void(const SeenRequest &)> m_onRequest;
};

// Accepts connections and never answers, for time-outs.
class SilentServer
{
public:
    SilentServer() { m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};
