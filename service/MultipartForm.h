#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
        // Points into the form's body, which the form holds: an upload's
        // bytes are not copied once more for each field that is read.
        QByteArrayView content;

        bool isFile() const { return hasFileName; }
    };

    QList<Field> fields;

    // Parses the body with the boundary of the Content-Type header; a body
    // that does not follow the format gives the fields read before the fault.
    static MultipartForm parse(const QByteArray &contentTypeHeader, const QByteArray &body);
    const Field *field(const QString &name) const;

private:
    QByteArray m_body;
};
