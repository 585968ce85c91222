/*
 * Scans incrementally. Each append resumes at m_scanned, with depth, string and escape state kept
 * from the last call. Skipped bytes and emitted objects are trimmed off the front of the buffer,
 * and the whole buffer is dropped once no object is open or the open one has passed the cap.
 */
#include "push/JsonObjectStream.h"

JsonObjectStream::JsonObjectStream(qsizetype cap)
    : m_cap(cap)
{
}

void JsonObjectStream::clear()
{
    m_buffer.clear();
    m_scanned = 0;
    m_depth = 0;
    m_inString = false;
    m_escaped = false;
    m_discarding = false;
}

QList<QByteArray> JsonObjectStream::append(const QByteArray &bytes)
{
    QList<QByteArray> objects;
    m_buffer.append(bytes);
    while (m_scanned < m_buffer.size()) {
        const char c = m_buffer.at(m_scanned);
        if (m_depth == 0) {
            // Outside an object: everything up to the next brace is skipped.
            if (c != '{') {
                ++m_scanned;
                continue;
            }
            // Dropping the skipped prefix makes every kept object start at index 0, so
            // left(m_scanned) below is exactly that object.
            m_buffer.remove(0, m_scanned);
            m_scanned = 0;
        }
        ++m_scanned;
        // With a cap of 4, the fifth byte of an object sets discarding, and that object is never
        // emitted.
        if (m_scanned > m_cap)
            m_discarding = true;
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
        } else if ((c == '}' || c == ']') && --m_depth == 0) {
            if (!m_discarding)
                objects.append(m_buffer.left(m_scanned));
            m_discarding = false;
            m_buffer.remove(0, m_scanned);
            m_scanned = 0;
        }
    }
    // Discarding stays set only while an oversized object is still open. Its bytes are cleared so
    // the buffer stays under the cap, and the next append continues at depth > 0 without looking
    // for a new brace.
    if (m_depth == 0 || m_discarding) {
        // Nothing kept: no object open, or one too large to keep.
        m_discarding = m_depth > 0;
        m_buffer.clear();
        m_scanned = 0;
    }
    return objects;
}
