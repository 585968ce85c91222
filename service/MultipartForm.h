#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A multipart/form-data body split into its parts.
struct MultipartForm
{
    struct Part
    {
        QString name;
        QString fileName; // set (possibly empty) only for file parts
        bool hasFileName = false;
        QByteArray contentType;
        QByteArray content;

        bool isFile() const { return hasFileName; }
    };

    QList<Part> parts;

    // Parses the body with the boundary of the Content-Type header; a body
    // that does not follow the format gives the parts read before the fault.
    static MultipartForm parse(const QByteArray &contentTypeHeader, const QByteArray &body);
    const Part *part(const QString &name) const;
};
