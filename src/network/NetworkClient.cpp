/*
 * Implements the API session. One shared instance is made on demand, and each request is resolved
 * against the base address with a transfer timeout and the token header. Parameters travel in
 * three ways: a JSON body for POST, a flattened query for GET and flattened form fields for
 * multipart. The token is read from the user manager at construction and again whenever the
 * session-token notification fires.
 */
#include "network/NetworkClient.h"

#include "VantikoConfig.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PercentEncoding.h"
#include "session/UserManager.h"
#include "network/MultipartForm.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <memory>

namespace {

std::unique_ptr<NetworkClient> &sharedInstance()
{
    // Held in a unique_ptr so that resetForTesting can destroy it and shareClient can build a
    // fresh one on its next call.
    static std::unique_ptr<NetworkClient> instance;
    return instance;
}

// Recurses into maps and lists, extending the name at each level. Example: {"a":{"b":[2,true]}}
// gives ("a[b][]","2") and ("a[b][]","1").
void appendFlattened(QList<QPair<QString, QString>> &pairs, const QString &name, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            appendFlattened(pairs, name + '[' + it.key() + ']', it.value());
        break;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        for (const QVariant &element : value.toList())
            appendFlattened(pairs, name + QStringLiteral("[]"), element);
        break;
    case QMetaType::Bool:
        pairs.append({name, value.toBool() ? QStringLiteral("1") : QStringLiteral("0")});
        break;
    // Every other type goes through QVariant::toString, which yields an empty text for types it
    // cannot convert.
    default:
        pairs.append({name, value.toString()});
    }
}


} // namespace

NetworkClient &NetworkClient::shareClient()
{
    auto &instance = sharedInstance();
    if (!instance)
        instance = std::make_unique<NetworkClient>(QUrl(QString::fromUtf8(VantikoConfig::kApiBaseUrl)));
    return *instance;
}

void NetworkClient::resetForTesting()
{
    sharedInstance().reset();
}

NetworkClient::NetworkClient(const QUrl &baseUrl, QObject *parent)
    : QObject(parent)
    , m_baseUrl(baseUrl)
{
    setAuthorization();
    NotificationCenter::defaultCenter().addObserver(this, Notifications::kSessionTokenChanged,
                                                    [this](const QVariantMap &) { setAuthorization(); });
}

QUrl NetworkClient::baseUrl() const
{
    return m_baseUrl;
}

void NetworkClient::setBaseUrl(const QUrl &baseUrl)
{
    m_baseUrl = baseUrl;
}

int NetworkClient::timeoutMs() const
{
    return m_timeoutMs;
}

void NetworkClient::setTimeoutMs(int timeoutMs)
{
    m_timeoutMs = timeoutMs;
}

void NetworkClient::setAuthorization()
{
    m_token = UserManager::sharedManager().token();
}

QString NetworkClient::token() const
{
    return m_token;
}

QUrl NetworkClient::urlFor(const QString &path) const
{
    // QUrl::resolved follows relative-reference rules. With a base path of /api/, the path login
    // gives /api/login, but with /api (no trailing slash) it gives /login; a path starting with /
    // replaces the base path.
    return m_baseUrl.resolved(QUrl(path));
}

QNetworkRequest NetworkClient::requestFor(const QUrl &url) const
{
    QNetworkRequest request(url);
    // The transfer timeout aborts a reply only after that many milliseconds with no data moving,
    // not after a total duration.
    request.setTransferTimeout(m_timeoutMs);
    // A null value would drop the header; the service expects it even when empty.
    request.setRawHeader("token", m_token.isEmpty() ? QByteArray("") : m_token.toUtf8());
    return request;
}

QNetworkReply *NetworkClient::post(const QString &path, const RequestParams &params)
{
    QNetworkRequest request = requestFor(urlFor(path));
    QByteArray body;
    // With no params, an empty body is sent with no Content-Type; an empty map still sends the
    // JSON text {}.
    if (params) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        body = QJsonDocument(QJsonObject::fromVariantMap(*params)).toJson(QJsonDocument::Compact);
    }
    return m_manager.post(request, body);
}

QNetworkReply *NetworkClient::get(const QString &path, const RequestParams &params)
{
    QUrl url = urlFor(path);
    // An empty map adds no query, just like no params at all.
    if (params && !params->isEmpty()) {
        QUrlQuery query(url);
        for (const auto &[name, value] : flattenParams(*params))
            query.addQueryItem(PercentEncoding::encoded(name), PercentEncoding::encoded(value));
        url.setQuery(query);
    }
    return m_manager.get(requestFor(url));
}

QNetworkReply *NetworkClient::postMultipart(const QString &path, const RequestParams &params,
                                            const std::function<void(QHttpMultiPart &form)> &buildBody)
{
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    if (params) {
        for (const auto &[name, value] : flattenParams(*params))
            MultipartForm::appendField(*form, name, value);
    }
    if (buildBody)
        buildBody(*form);
    // The form has to exist before the reply does. It is reparented to the reply right after
    // posting so that it is deleted together with the reply.
    QNetworkReply *reply = m_manager.post(requestFor(urlFor(path)), form);
    form->setParent(reply);
    return reply;
}

bool NetworkClient::isAcceptedContentType(const QByteArray &contentType)
{
    // Only the media type before any ";" is compared, ignoring case. Example: "Application/JSON;
    // charset=utf-8" is accepted.
    const QByteArray mediaType = contentType.split(';').constFirst().trimmed().toLower();
    return mediaType == "application/json" || mediaType == "text/json" || mediaType == "text/javascript"
           || mediaType == "text/html";
}

QList<QPair<QString, QString>> NetworkClient::flattenParams(const QVariantMap &params)
{
    QList<QPair<QString, QString>> pairs;
    // QVariantMap iterates in key order, so the pairs come out sorted by top-level key.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        appendFlattened(pairs, it.key(), it.value());
    return pairs;
}
