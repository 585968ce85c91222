#pragma once

#include <QHttpServerResponse>

class QHttpServer;
class QHttpServerRequest;
struct ServiceState;

// The file host: multipart upload into the data folder and download back
// with a session token. Files are only ever read from inside the data folder.
class FileHost
{
public:
    explicit FileHost(ServiceState &state) : m_state(state) {}
    void install(QHttpServer &server);
    // Writes a downloadable file for every seed courseware (its first page).
    void storeSeedFiles();

    // The file a "fileUrl" names inside the data folder, or the empty text
    // when it is absent, absolute, climbs out of the folder or is no file.
    static QString resolve(const QString &dataDir, const QString &fileUrl);
    // A file name reduced to letters, digits, CJK and ". - _" (never empty).
    static QString safeFileName(const QString &name);

private:
    QHttpServerResponse upload(const QHttpServerRequest &request);
    QHttpServerResponse download(const QHttpServerRequest &request);
    // Stores the bytes in the folder (inside the data folder) under a safe
    // form of the name; answers the file's "fileUrl", empty on failure.
    QString store(const QString &folder, const QString &fileName, QByteArrayView content);

    ServiceState &m_state;
};
