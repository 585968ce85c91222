/*
 * Keeps files in the data folder and serves them back. `storeSeedFiles` and `upload` both go
 * through `store`, which writes under a folder inside m_state.dataDir, cleans the name with
 * `safeFileName`, and answers a relative fileUrl. `upload` also records the new file as a
 * courseware owned by the uploader. `download` maps a fileUrl back through `resolve` and sends the
 * bytes as an attachment. Both upload and download need a session token that names an account.
 */
#include "FileHost.h"

#include "ApiEnvelope.h"
#include "CoursewareLibrary.h"
#include "MultipartForm.h"
#include "ServiceState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QMimeDatabase>
#include <QUuid>

namespace {

QHttpServerResponse textAnswer(const QString &text, QHttpServerResponse::StatusCode status)
{
    return QHttpServerResponse("text/plain; charset=utf-8", text.toUtf8(), status);
}

} // namespace

void FileHost::install(QHttpServer &server)
{
    server.route("/courseware/uploadFile", [this](const QHttpServerRequest &request) { return upload(request); });
    server.route("/common/download", [this](const QHttpServerRequest &request) { return download(request); });
}

void FileHost::storeSeedFiles()
{
    // Each seed courseware's fileUrl becomes seed/UUID/NAME.png holding a render of its first
    // page. A failed write leaves fileUrl empty.
    for (Courseware &courseware : m_state.seed.coursewares())
        courseware.fileUrl = store(QStringLiteral("seed/") + courseware.coursewareUuid,
                                   courseware.name + QStringLiteral(".png"),
                                   CoursewareLibrary::renderPage(courseware, 1));
}

QString FileHost::safeFileName(const QString &name)
{
    QString base = name.section(u'/', -1).section(u'\\', -1);
    for (QChar &c : base)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_'))
            c = u'_';
    // Leading dots are dropped, so the name is never . or .. or hidden, e.g. ..x becomes x, and
    // ... becomes empty and then file.
    while (base.startsWith(u'.'))
        base.remove(0, 1);
    return base.isEmpty() ? QStringLiteral("file") : base;
}

QString FileHost::resolve(const QString &dataDir, const QString &fileUrl)
{
    // Empty, absolute and backslashed names are refused before the disk is touched.
    if (fileUrl.isEmpty() || QDir::isAbsolutePath(fileUrl) || fileUrl.contains(u'\\'))
        return {};
    const QStringList segments = fileUrl.split(u'/');
    // Any .. segment is refused outright, even one that would stay inside the folder.
    if (segments.contains(QStringLiteral("..")))
        return {};
    const QFileInfo file(QDir(dataDir).filePath(fileUrl));
    const QString canonical = file.canonicalFilePath();
    // The canonical path is empty for a missing file and follows symbolic links, so a link
    // pointing outside fails the prefix test. The trailing / keeps a sibling such as data2 from
    // matching data, and dataDir must already be canonical for the comparison to hold.
    if (canonical.isEmpty() || !file.isFile() || !canonical.startsWith(dataDir + u'/'))
        return {};
    return canonical;
}

QString FileHost::store(const QString &folder, const QString &fileName, QByteArrayView content)
{
    // A folder that cannot be made makes the open below fail, so store then answers empty.
    QDir(m_state.dataDir).mkpath(folder);
    const QString fileUrl = folder + u'/' + safeFileName(fileName);
    QFile file(QDir(m_state.dataDir).filePath(fileUrl));
    // A short write counts as failure, the same as a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(content.data(), content.size()) != content.size())
        return {};
    return fileUrl;
}

QHttpServerResponse FileHost::upload(const QHttpServerRequest &request)
{
    const MultipartForm form = MultipartForm::parse(request.value("Content-Type"), request.body());
    // The session token comes as a form field (the course-list page's upload)
    // or as the API's "token" header (the client's own uploads).
    const MultipartForm::Field *token = form.field(QStringLiteral("token"));
    // A token form field takes precedence over the request's header. Its raw bytes are read as
    // UTF-8.
    const Account *account = token ? m_state.accountOfToken(QString::fromUtf8(token->content))
                                   : m_state.accountOf(request);
    if (!account)
        return ApiEnvelope::sessionExpired();
    const MultipartForm::Field *file = form.field(QStringLiteral("originalFile"));
    if (!file || !file->isFile())
        return ApiEnvelope::refuse(QStringLiteral("没有收到文件"));

    // A fresh 32-hex-digit folder for each upload keeps two uploads with the same name apart.
    const QString fileUrl = store(QStringLiteral("uploads/") + QUuid::createUuid().toString(QUuid::Id128),
                                  file->fileName, file->content);
    if (fileUrl.isEmpty())
        return ApiEnvelope::refuse(QStringLiteral("文件保存失败，请重试"));
    Courseware courseware;
    // The id is cw-up- plus the first 12 hex digits of a second uuid.
    courseware.coursewareUuid = QStringLiteral("cw-up-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // The name recorded is the stored, cleaned name, not the one the client sent.
    courseware.name = QFileInfo(fileUrl).fileName();
    courseware.fileUrl = fileUrl;
    courseware.ownerPhone = account->phone;
    m_state.seed.coursewares().append(courseware);
    return ApiEnvelope::ok(QJsonObject{{QStringLiteral("coursewareUuid"), courseware.coursewareUuid},
                                       {QStringLiteral("fileName"), courseware.name},
                                       {QStringLiteral("fileUrl"), fileUrl},
                                       {QStringLiteral("size"), double(file->content.size())}});
}

QHttpServerResponse FileHost::download(const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    // The token comes as a query item here. A missing or unknown token gets 403 with a text
    // message.
    if (!m_state.accountOfToken(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded)))
        return textAnswer(QStringLiteral("下载链接已失效，请在客户端中重新下载"),
                          QHttpServerResponse::StatusCode::Forbidden);
    // resolve answers empty for a refused path, and a QFile with an empty name cannot be opened.
    // Both cases end in 404.
    const QString path = resolve(m_state.dataDir, query.queryItemValue(QStringLiteral("fileUrl"), QUrl::FullyDecoded));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return textAnswer(QStringLiteral("文件不存在"), QHttpServerResponse::StatusCode::NotFound);

    // The MIME type is judged from the file's name and contents.
    const QByteArray mimeType = QMimeDatabase().mimeTypeForFile(path).name().toLatin1();
    QHttpServerResponse response(mimeType, file.readAll());
    // filename* percent-encodes the UTF-8 name so that non-ASCII names survive, e.g. a b.png is
    // sent as a%20b.png.
    response.setHeader("Content-Disposition",
                       "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(QFileInfo(path).fileName()));
    return response;
}
