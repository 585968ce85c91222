#include "network/MultipartForm.h"

#include <QNetworkRequest>

namespace MultipartForm {

void appendField(QHttpMultiPart &form, const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    form.append(part);
}

void appendFile(QHttpMultiPart &form, const QString &name, const QString &fileName, const QByteArray &mimeType,
                const QByteArray &data)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(name, fileName));
    part.setHeader(QNetworkRequest::ContentTypeHeader, mimeType);
    part.setBody(data);
    form.append(part);
}

} // namespace MultipartForm
