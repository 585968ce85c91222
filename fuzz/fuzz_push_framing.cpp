// The push stream splitter over any bytes, cut into reads at places the input
// chooses. Every object it delivers must be whole: it starts with '{' and its
// nesting (outside strings) closes exactly at its last byte; the buffer stays
// within its cap. The splitter counts brackets, not their kinds: a closing
// ']' for a '{' ends an object too, and the reader's JSON parse refuses it.

#include "push/JsonObjectStream.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool isBalancedObject(const QByteArray &object)
{
    if (object.isEmpty() || object.front() != '{')
        return false;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < object.size(); ++i) {
        const char c = object.at(i);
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
        else if ((c == '}' || c == ']') && --depth == 0 && i != object.size() - 1)
            return false;
    }
    return depth == 0 && !inString;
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
    JsonObjectStream stream(cap);
    for (qsizetype at = 0; at < input.size(); at += chunk) {
        for (const QByteArray &object : stream.append(input.mid(at, chunk))) {
            if (!isBalancedObject(object) || object.size() > cap)
                std::abort();
        }
        if (stream.bufferedSize() > cap)
            std::abort();
    }
    return 0;
}
