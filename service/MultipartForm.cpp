/*
 * Splits a multipart/form-data body at the boundary taken from the Content-Type header. Each
 * part's Content-Type and Content-Disposition headers are read into a Field, whose content is a
 * view into the form's own copy of the body.
 */
#include "MultipartForm.h"

#include <QRegularExpression>

namespace {

QByteArray boundaryOf(const QByteArray &contentTypeHeader)
{
    // The boundary may be quoted (boundary="a b") or bare, in which case it ends at a semicolon or
    // whitespace; with neither, the result is empty and parse returns no fields.
    static const QRegularExpression pattern(QStringLiteral("boundary=(?:\"([^\"]+)\"|([^;\\s]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(QString::fromLatin1(contentTypeHeader));
    if (!match.hasMatch())
        return {};
    return (match.captured(1).isEmpty() ? match.captured(2) : match.captured(1)).toLatin1();
}

// Reads one "key=value" or key="value" of a Content-Disposition header.
bool dispositionValue(const QString &header, const QString &key, QString *value)
{
    // The key must follow the start or a semicolon, so the key name does not match inside
    // filename=. A quoted value is taken as written, backslash escapes included; a bare one is
    // trimmed.
    const QRegularExpression pattern(QStringLiteral("(?:^|;)\\s*%1=(?:\"((?:[^\"\\\\]|\\\\.)*)\"|([^;]*))")
                                         .arg(QRegularExpression::escape(key)),
                                     QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(header);
    if (!match.hasMatch())
        return false;
    *value = match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(2).trimmed();
    return true;
}

void readHeaders(const QByteArray &block, MultipartForm::Field *field)
{
    // Lines are split on LF, and trimming removes the CR of CRLF. A later Content-Disposition line
    // replaces the name and resets hasFileName.
    for (const QByteArray &line : block.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QString value = QString::fromUtf8(line.mid(colon + 1).trimmed());
        if (name == "content-type") {
            field->contentType = value.toLatin1();
        } else if (name == "content-disposition") {
            dispositionValue(value, QStringLiteral("name"), &field->name);
            field->hasFileName = dispositionValue(value, QStringLiteral("filename"), &field->fileName);
        }
    }
}

} // namespace

MultipartForm MultipartForm::parse(const QByteArray &contentTypeHeader, const QByteArray &body)
{
    MultipartForm form;
    // The body is stored before slicing so that each field's view points into the form's buffer
    // rather than the caller's.
    form.m_body = body;
    const QByteArray boundary = boundaryOf(contentTypeHeader);
    if (boundary.isEmpty())
        return form;
    const QByteArray delimiter = "--" + boundary;

    // With boundary XY and body --XY\r\nContent-Disposition: form-data;
    // name="a"\r\n\r\nhi\r\n--XY--, the first pass reads the headers between the first CRLF and
    // the blank line and takes hi as content up to CRLF--XY. The next pass then sees --XY-- and
    // stops.
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        if (body.mid(position, 2) == "--")
            break; // closing delimiter
        const qsizetype headersStart = body.indexOf("\r\n", position);
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
        const qsizetype next = body.indexOf("\r\n" + delimiter, position);
        // Parsing ends, keeping the fields read so far, if a part has no blank line before the
        // next delimiter or if there is no next delimiter.
        if (headersStart < 0 || headersEnd < 0 || next < 0 || headersEnd > next)
            break;
        Field field;
        readHeaders(body.mid(headersStart + 2, qMax<qsizetype>(0, headersEnd - headersStart - 2)), &field);
        field.content = QByteArrayView(form.m_body).sliced(headersEnd + 4, qMax<qsizetype>(0, next - headersEnd - 4));
        form.fields.append(field);
        // Only the CRLF is skipped, so the next pass starts on the delimiter itself.
        position = next + 2;
    }
    return form;
}

const MultipartForm::Field *MultipartForm::field(const QString &name) const
{
    // When names are duplicated, the first matching field wins.
    for (const Field &field : fields)
        if (field.name == name)
            return &field;
    return nullptr;
}
