#pragma once

#include <QByteArray>
#include <QHttpMultiPart>
#include <QString>

// Parts of a multipart form (multipart/form-data) for uploads.
namespace MultipartForm {

void appendField(QHttpMultiPart &form, const QString &name, const QString &value);
void appendFile(QHttpMultiPart &form, const QString &name, const QString &fileName, const QByteArray &mimeType,
                const QByteArray &data);
// A file part whose content is read from the device while the form is sent;
// the form takes ownership of the device.
void appendFile(QHttpMultiPart &form, const QString &name, const QString &fileName, const QByteArray &mimeType,
                QIODevice *device);

} // namespace MultipartForm
