/*
 * Splits incoming bytes into top-level JSON objects by tracking bracket depth, string state and
 * escapes across calls. Each completed object's buffered text is parsed by QJsonDocument. Any
 * fault latches the stream as failed, so later feeds return nothing.
 */
#include "JsonObjectStream.h"

#include <QJsonDocument>

QList<QJsonObject> JsonObjectStream::feed(const QByteArray &bytes)
{
    QList<QJsonObject> objects;
    for (const char c : bytes) {
        if (m_failed)
            break;
        // Between objects only whitespace is skipped; a top-level '[' or any other byte fails the
        // stream.
        if (m_depth == 0) {
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
                continue;
            if (c != '{') {
                m_failed = true;
                break;
            }
        }
        m_buffer.append(c);
        // The limit counts every buffered byte of one object, including whitespace inside it.
        if (m_buffer.size() > kMaxObjectBytes) {
            m_failed = true;
            break;
        }
        // Braces and quotes inside a string are not structure; a backslash-escaped quote keeps the
        // string open.
        if (m_inString) {
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (c == '"')
                m_inString = false;
            continue;
        }
        if (c == '"') {
            m_inString = true;
        } else if (c == '{' || c == '[') {
            ++m_depth;
        } else if (c == '}' || c == ']') {
            if (--m_depth == 0) {
                QJsonParseError error;
                const QJsonDocument document = QJsonDocument::fromJson(m_buffer, &error);
                m_buffer.clear();
                // Objects completed earlier in this same call are still returned after a failure.
                if (error.error != QJsonParseError::NoError || !document.isObject()) {
                    m_failed = true;
                    break;
                }
                objects.append(document.object());
            }
        }
    }
    return objects;
}
