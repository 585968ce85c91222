#pragma once

#include <QByteArray>
#include <QList>

// Cuts a byte stream of bare JSON objects, with no framing, into whole objects.
// TCP may split one object over several reads or join several in one; the
// scanner tracks nesting and strings (with escapes) to find where each object
// ends. Bytes before an object's opening brace are skipped. An object that
// grows past the cap is dropped whole, so a peer cannot make the buffer grow
// without end: its bytes are no longer kept, but they are still scanned until
// its nesting closes, so nothing inside it is ever taken for an object.
class JsonObjectStream
{
public:
    static constexpr qsizetype kDefaultCap = 64 * 1024;

    explicit JsonObjectStream(qsizetype cap = kDefaultCap);

    // Adds the bytes and answers every object they complete, in order.
    QList<QByteArray> append(const QByteArray &bytes);
    void clear();
    qsizetype bufferedSize() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    qsizetype m_cap;
    // Scanner state over m_buffer, so that each byte is looked at once.
    qsizetype m_scanned = 0;
    int m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
    // Past the cap: scanning the rest of an object that is not kept.
    bool m_discarding = false;
};
