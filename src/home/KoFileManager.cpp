/*
 * One ordered list of extensions and MIME types feeds both the lookup table and the open panel's
 * name filter. Choosing a file in the panel leads straight into the upload. The upload checks the
 * file's type first, then whether it can be opened, and only then hands DataProcessCenter a body
 * builder. That builder moves the already open file into the multipart form.
 */
#include "home/KoFileManager.h"

#include "foundation/ContextCallback.h"
#include "home/KoCoursewareUploader.h"
#include "network/MultipartForm.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString kUploadApi = QStringLiteral("courseware/uploadFile");

// The table in a fixed order, so the panel's filter reads the same each time.
const QList<QPair<QString, QByteArray>> &fileTypes()
{
    static const QList<QPair<QString, QByteArray>> types{
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("doc"), "application/msword"},
        {QStringLiteral("docx"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {QStringLiteral("ppt"), "application/vnd.ms-powerpoint"},
        {QStringLiteral("pptx"), "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {QStringLiteral("pdf"), "application/pdf"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
    };
    return types;
}

} // namespace

const QHash<QString, QByteArray> &KoFileManager::mineTypesDictionary()
{
    // Built by the first call only, from the ordered list. Both "jpg" and "jpeg" map to
    // image/jpeg.
    static const QHash<QString, QByteArray> table = [] {
        QHash<QString, QByteArray> types;
        for (const auto &[extension, mimeType] : fileTypes())
            types.insert(extension, mimeType);
        return types;
    }();
    return table;
}

QByteArray KoFileManager::mineTypeWithFilePath(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Searches only the file name, so dots in folder names do not count. "a.tar.pdf" gives "pdf",
    // "notes" has no dot and gives empty, and "file." gives an empty extension that the table does
    // not hold.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return mineTypesDictionary().value(name.mid(dot + 1));
}

QString KoFileManager::nameFilter()
{
    QStringList patterns;
    for (const auto &[extension, mimeType] : fileTypes())
        patterns.append(QStringLiteral("*.") + extension);
    // For example: "课件 (*.png *.doc *.docx *.ppt *.pptx *.pdf *.jpg *.jpeg)".
    return QStringLiteral("课件 (%1)").arg(patterns.join(u' '));
}

QFileDialog *KoFileManager::openPanelSelectFile(QWidget *parent, QObject *context, FileBlock block)
{
    auto *panel = new QFileDialog(parent);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setNameFilter(nameFilter());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    auto chosen = ContextCallback::tie(context, std::move(block));
    // The panel is the receiver, so this connection goes away when the panel deletes itself on
    // close.
    QObject::connect(panel, &QFileDialog::filesSelected, panel, [chosen](const QStringList &files) {
        // Several files may be chosen, but only the first is passed on.
        if (!files.isEmpty())
            chosen(QUrl::fromLocalFile(files.first()));
    });
    // open() returns at once; the choice arrives later through filesSelected.
    panel->open();
    return panel;
}

QFileDialog *KoFileManager::openPanelAndupLoadSelectFileWithProgress(QWidget *parent, QObject *context,
                                                                     DataProcessCenter::ProgressBlock progress,
                                                                     DataProcessCenter::SuccessBlock success,
                                                                     DataProcessCenter::FailureBlock failure)
{
    // The callbacks are captured by value, so they stay alive until the student confirms or the
    // panel closes.
    return openPanelSelectFile(parent, context, [context, progress, success, failure](const QUrl &file) {
        upLoadFileWithFilePath(file.toLocalFile(), context, progress, success, failure);
    });
}

QNetworkReply *KoFileManager::upLoadFileWithFilePath(const QString &filePath, QObject *context,
                                                     DataProcessCenter::ProgressBlock progress,
                                                     DataProcessCenter::SuccessBlock success,
                                                     DataProcessCenter::FailureBlock failure)
{
    const QByteArray mimeType = mineTypeWithFilePath(filePath);
    // The type is checked before the file, so an unknown extension reports the unsupported-type
    // text even if the file is missing.
    if (mimeType.isEmpty()) {
        if (failure)
            failure(KoCoursewareUploader::kUnsupportedTypeText, FailureKind::UnusableFile);
        return nullptr;
    }
    auto file = std::make_unique<QFile>(filePath);
    // isFile() turns away folders and missing paths before any attempt to open.
    if (!QFileInfo(filePath).isFile() || !file->open(QIODevice::ReadOnly)) {
        if (failure)
            failure(KoCoursewareUploader::kUploadFailedText, FailureKind::UnusableFile);
        return nullptr;
    }
    // The form takes over the open file and sends it straight from the disk;
    // a request that is never built deletes it with the callback.
    auto pending = std::make_shared<std::unique_ptr<QFile>>(std::move(file));
    // The shared_ptr lets this lambda be copied even though it holds a move-only file.
    auto buildBody = [pending, filePath, mimeType](QHttpMultiPart &form) {
        // A second build finds the file already given away and adds no part.
        if (!*pending)
            return;
        MultipartForm::appendFile(form, QStringLiteral("originalFile"),
                                  KoCoursewareUploader::headerSafeFileName(filePath), mimeType, pending->release());
    };
    // The request is sent with no extra params, and its reply is returned to the caller.
    return DataProcessCenter::postMethodWithAPI(kUploadApi, RequestParams(), context, std::move(buildBody),
                                                std::move(progress), std::move(success), std::move(failure));
}
