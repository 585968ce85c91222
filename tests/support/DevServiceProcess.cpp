/*
 * Runs the service binary of this build as a child process on ports the system picks, learns the
 * real ports from the first line it prints, and then talks to it over HTTP in a blocking style.
 * start must succeed before url, login, postJson or get are useful, since the ports stay 0 until
 * then. Every request goes through send, which blocks on a reply from the shared
 * QNetworkAccessManager. Login builds a double SHA-512 signature from the phone, password, sign
 * word and timestamp.
 */
#include "DevServiceProcess.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>

namespace {

// Lowercase hex of the SHA-512 digest of the text's UTF-8 bytes, always 128 characters long.
QString sha512Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha512).toHex());
}

} // namespace

// A body that is not a JSON object gives an empty object, so callers reading its fields get
// undefined values rather than an error.
QJsonObject DevServiceProcess::Reply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

DevServiceProcess::DevServiceProcess(const QStringList &extraArguments)
    : m_arguments(extraArguments)
{
}

DevServiceProcess::~DevServiceProcess()
{
    // The grace periods: five seconds to exit after terminate, then a kill and two more seconds to
    // reap the process.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

int DevServiceProcess::stop()
{
    m_process.terminate();
    // A crash counts as failure even though the process did end, so both a non-normal exit and a
    // timeout answer -1.
    if (!m_process.waitForFinished(15000) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

bool DevServiceProcess::start(QString *errorText)
{
    m_process.setProgram(QStringLiteral(VANTIKO_BINARY_DIR "/service/vantiko-devservice"));
    // Port 0 on both lets the system choose free ports; the ready line then reports which ones
    // were taken.
    m_process.setArguments(QStringList{QStringLiteral("--http-port"), QStringLiteral("0"),
                                       QStringLiteral("--push-port"), QStringLiteral("0")}
                           + m_arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithThisProcess(m_process);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        *errorText = m_process.errorString();
        return false;
    }
    // Waiting stops when a full line arrives or the process has exited; an exit with no line, or
    // waitUntil answering false, both end in this error.
    if (!waitUntil([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; })
        || !m_process.canReadLine()) {
        *errorText = QStringLiteral("the service printed no ready line");
        return false;
    }
    const QString line = QString::fromUtf8(m_process.readLine());
    static const QRegularExpression ready(QStringLiteral("ready http=[^ ]+:(\\d+) push=[^ ]+:(\\d+)"));
    const auto match = ready.match(line);
    if (!match.hasMatch()) {
        *errorText = QStringLiteral("unexpected ready line: ") + line;
        return false;
    }
    m_httpPort = match.captured(1).toUShort();
    m_pushPort = match.captured(2).toUShort();
    // The signaling part is optional: without it the capture is empty and m_signalingUrl becomes
    // an empty URL.
    static const QRegularExpression signaling(QStringLiteral(" signaling=(\\S+)"));
    m_signalingUrl = QUrl(signaling.match(line).captured(1));
    return true;
}

QUrl DevServiceProcess::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_httpPort)).resolved(QUrl(pathAndQuery));
}

QUrl DevServiceProcess::mediaUrl() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/media").arg(m_httpPort));
}

QJsonObject DevServiceProcess::loginParams(const QString &phone, const QString &password, const QString &word,
                                           qint64 timestamp)
{
    const QString stamp = QString::number(timestamp);
    // Example with timestamp 42: the inner hash is of "13800000001&123456:devkey", the outer hash
    // is of that hex text followed by "42", and the same "42" is also sent as the timestamp field.
    return {{QStringLiteral("phone"), phone},
            {QStringLiteral("password"), sha512Hex(sha512Hex(phone + u'&' + password + u':' + word) + stamp)},
            {QStringLiteral("deviceType"), QStringLiteral("OSX")},
            {QStringLiteral("userType"), QStringLiteral("student")},
            {QStringLiteral("timestamp"), stamp},
            {QStringLiteral("deviceId"), QStringLiteral("TEST-DEVICE")}};
}

QString DevServiceProcess::login(const QString &phone, const QString &password)
{
    // The current time in whole seconds is the timestamp.
    const Reply reply = postJson(QStringLiteral("client/user/iosLogin"),
                                 loginParams(phone, password, QString::fromLatin1(kSignWord),
                                             QDateTime::currentSecsSinceEpoch()));
    // Any missing level, such as no data object or no token field, yields an empty string.
    return reply.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString();
}

DevServiceProcess::Reply DevServiceProcess::postJson(const QString &path, const QJsonObject &params,
                                                     const QString &token)
{
    QNetworkRequest request(url(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("token", token.toUtf8());
    return send(request, "POST", QJsonDocument(params).toJson(QJsonDocument::Compact));
}

DevServiceProcess::Reply DevServiceProcess::get(const QString &pathAndQuery, const QString &token)
{
    QNetworkRequest request(url(pathAndQuery));
    request.setRawHeader("token", token.toUtf8());
    return send(request, "GET");
}

DevServiceProcess::Reply DevServiceProcess::send(const QNetworkRequest &request, const QByteArray &verb,
                                                 const QByteArray &body)
{
    QNetworkReply *networkReply = m_network.sendCustomRequest(request, verb, body);
    // Blocks the caller until the reply has finished, whether it succeeded or failed.
    waitUntil([networkReply] { return networkReply->isFinished(); });
    Reply reply;
    // With no HTTP answer the attribute is invalid and toInt gives 0, the status Reply uses for no
    // answer.
    reply.status = networkReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply.body = networkReply->readAll();
    // deleteLater frees the reply on a later event loop turn rather than at once.
    networkReply->deleteLater();
    return reply;
}
