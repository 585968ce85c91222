#pragma once

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QUrl>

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
            ++m_requestCount;
            if (m_reply.contentType.isEmpty())
                responder.write(m_reply.body, {}, m_reply.status);
            else
                responder.write(m_reply.body, {{"Content-Type", m_reply.contentType}}, m_reply.status);
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }
    void setReply(const Reply &reply) { m_reply = reply; }
    void setReply(const QByteArray &jsonBody) { m_reply = Reply{jsonBody}; }
    const SeenRequest &lastRequest() const { return m_last; }
    int requestCount() const { return m_requestCount; }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    Reply m_reply;
    SeenRequest m_last;
    int m_requestCount = 0;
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
