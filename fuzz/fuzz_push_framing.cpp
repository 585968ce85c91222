// The push stream splitter over any bytes, cut into reads at places the input
// chooses. What it delivers must be exactly the top-level objects of the whole
// input that fit within the cap, in order, however the reads cut it: an object
// past the cap is dropped whole, and nothing inside it comes out on its own.
// The buffer stays within its cap. The splitter counts brackets, not their
// kinds: a closing ']' for a '{' ends an object too, and the reader's JSON
// parse refuses it.

#include "push/JsonObjectStream.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The top-level objects of the input read in one piece with no cap: bytes
// outside an object are skipped up to the next '{'; strings and their escapes
// hide brackets.
QList<QByteArray> topLevelObjects(const QByteArray &input)
{
    QList<QByteArray> objects;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const char c = input.at(i);
        if (depth == 0) {
            if (c != '{')
                continue;
            start = i;
        }
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            objects.append(input.mid(start, i - start + 1));
    }
    return objects;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte sets the read size, the second a small cap, so that the
    // cap's edges are reached by short inputs too.
    const qsizetype chunk = 1 + data[0] % 64;
    const qsizetype cap = 8 + data[1] % 256;
    const QByteArray input(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    QList<QByteArray> expected;
    for (const QByteArray &object : topLevelObjects(input)) {
        if (object.size() <= cap)
            expected.append(object);
    }
    JsonObjectStream stream(cap);
    QList<QByteArray> delivered;
    for (qsizetype at = 0; at < input.size(); at += chunk) {
        delivered += stream.append(input.mid(at, chunk));
        if (stream.bufferedSize() > cap)
            std::abort();
    }
    if (delivered != expected)
        std::abort();
    return 0;
}
