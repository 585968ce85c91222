#pragma once

#include "network/KQPostData.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

#include <functional>

// An HTTP session with the service's API: request paths are relative to its
// base address, POST parameters travel as a JSON object body, GET parameters as
// the URL query, and every request carries the "token" header (empty while
// nobody is signed in) and gives up after a time without progress.
// Lives on the main thread.
class NetworkClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 20000;

    // The one session for the API, made on first use with the configured base
    // address and the session's token.
    static NetworkClient &shareClient();
    // Makes the next shareClient() a new instance; tests only.
    static void resetForTesting();

    explicit NetworkClient(const QUrl &baseUrl, QObject *parent = nullptr);

    QUrl baseUrl() const;
    void setBaseUrl(const QUrl &baseUrl);
    int timeoutMs() const;
    void setTimeoutMs(int timeoutMs);

    // Takes the session's current token for the "token" header of later requests.
    void setAuthorization();
    QString token() const;

    QNetworkReply *post(const QString &path, const RequestParams &params);
    QNetworkReply *get(const QString &path, const RequestParams &params);
    // The parameters become form fields; the builder adds the caller's parts.
    QNetworkReply *postMultipart(const QString &path, const RequestParams &params,
                                 const std::function<void(QHttpMultiPart &form)> &buildBody);

    // Whether a response's Content-Type is one the client reads as JSON.
    static bool isAcceptedContentType(const QByteArray &contentType);
    // The parameters as (name, text) pairs for a query or a form: nested maps
    // give "key[sub]", lists "key[]", booleans "1"/"0".
    static QList<QPair<QString, QString>> flattenParams(const QVariantMap &params);

private:
    QUrl urlFor(const QString &path) const;
    QNetworkRequest requestFor(const QUrl &url) const;

    QNetworkAccessManager m_manager;
    QUrl m_baseUrl;
    int m_timeoutMs = kDefaultTimeoutMs;
    QString m_token;
};
