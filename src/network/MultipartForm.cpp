/*
 * Builds multipart form-data parts. Plain fields carry their UTF-8 text, and file parts carry a
 * name, file name and MIME type, with a body that is either given bytes or a device read while
 * sending. Both file variants share one header builder.
 */
#include "network/MultipartForm.h"

#include <QNetworkRequest>

namespace MultipartForm {

void appendField(QHttpMultiPart &form, const QString &name, const QString &value)
{
    QHttpPart part;
    // The field name is placed between quotes as given; it is not escaped.
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    form.append(part);
}

namespace {

QHttpPart filePart(const QString &name, const QString &fileName, const QByteArray &mimeType)
{
    QHttpPart part;
    // Raw UTF-8: the typed header would turn a Chinese file name into "?".
    part.setRawHeader("Content-Disposition",
                      QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(name, fileName).toUtf8());
    // The MIME type is written verbatim as the part's Content-Type.
    part.setRawHeader("Content-Type", mimeType);
    return part;
}

} // namespace

void appendFile(QHttpMultiPart &form, const QString &name, const QString &fileName, const QByteArray &mimeType,
                const QByteArray &data)
{
    QHttpPart part = filePart(name, fileName, mimeType);
    part.setBody(data);
    form.append(part);
}

void appendFile(QHttpMultiPart &form, const QString &name, const QString &fileName, const QByteArray &mimeType,
                QIODevice *device)
{
    QHttpPart part = filePart(name, fileName, mimeType);
    // Parenting the device to the form makes it live as long as the form, which must outlast the
    // upload.
    device->setParent(&form);
    part.setBodyDevice(device);
    form.append(part);
}

} // namespace MultipartForm
