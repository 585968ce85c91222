#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A multipart/form-data body split into its fields.
struct MultipartForm
{
    struct Field
    {
        QString name;
        QString fileName; // set (possibly empty) only for file fields
        bool hasFileName = false;
        QByteArray contentType;
        QByteArray content;

        bool isFile() const { return hasFileName; }
    };

    QList<Field> fields;

    // Parses the body with the boundary of the Content-Type header; a body
    // that does not follow the format gives the fields read before the fault.
    static MultipartForm parse(const QByteArray &contentTypeHeader, const QByteArray &body);
    const Field *field(const QString &name) const;
};
