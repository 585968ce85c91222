#pragma once

#include "network/DataProcessCenter.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>

class QFileDialog;
class QNetworkReply;
class QObject;
class QWidget;

// The file helpers of the web pages: the table of the file types the service
// takes, a file picker limited to them, and a courseware upload to the API
// host that streams the file from disk.
class KoFileManager
{
public:
    using FileBlock = std::function<void(const QUrl &file)>;

    // File name extension to MIME type; built on first use, never changed.
    static const QHash<QString, QByteArray> &mineTypesDictionary();
    // The MIME type of the path's last extension, compared exactly as written
    // ("A.PNG" has none); empty when the table has none.
    static QByteArray mineTypeWithFilePath(const QString &path);

    // Opens a file panel (existing files, several allowed, the table's types
    // only) without blocking; when the student confirms a choice, the block
    // gets the first chosen file. The block is dropped with the context.
    // Answers the panel, which deletes itself when closed.
    static QFileDialog *openPanelSelectFile(QWidget *parent, QObject *context, FileBlock block);

    // The panel, then the upload of the chosen file with the three callbacks.
    static QFileDialog *openPanelAndupLoadSelectFileWithProgress(QWidget *parent, QObject *context,
                                                                 DataProcessCenter::ProgressBlock progress,
                                                                 DataProcessCenter::SuccessBlock success,
                                                                 DataProcessCenter::FailureBlock failure);

    // One multipart POST "courseware/uploadFile" to the API host with the
    // single part "originalFile" (the file's name and type), streamed from
    // disk. A type outside the table fails with the uploader's unsupported-type
    // text, a file that cannot be opened with its upload-failed text, both with the kind
    // FailureKind::UnusableFile and nothing sent (the failure is then called
    // before this returns, and nullptr is answered).
    static QNetworkReply *upLoadFileWithFilePath(const QString &filePath, QObject *context,
                                                 DataProcessCenter::ProgressBlock progress,
                                                 DataProcessCenter::SuccessBlock success,
                                                 DataProcessCenter::FailureBlock failure);

    // The panel's name filter built from the table, e.g. "课件 (*.png *.doc ...)".
    static QString nameFilter();
};
