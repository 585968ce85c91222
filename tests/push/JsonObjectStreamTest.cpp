/*
 * These tests check that JsonObjectStream cuts whole top-level JSON objects out of a byte stream,
 * however the reads that feed it split or join them. Braces inside strings and escaped quotes are
 * not counted, and bytes outside any object are skipped. A separate test checks that an object
 * growing past `kDefaultCap` is dropped whole, while the buffer stays within the cap, and that the
 * next object still comes out.
 */
#include "push/JsonObjectStream.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonObjectStream, CutsObjectsWhereverTheReadsSplitOrJoinThem)
{
    struct Case {
        const char *name;
        std::vector<QByteArray> reads;
        QList<QByteArray> objects;
    };
    // Each case feeds its reads to a fresh stream in order and compares all objects returned.
    // Whitespace between objects and after a pretty-printed one is not part of any object, and
    // garbage before the first brace is dropped.
    const Case cases[] = {
        {"one whole", {"{\"reply\":3}"}, {"{\"reply\":3}"}},
        {"split in two", {"{\"re", "ply\":3}"}, {"{\"reply\":3}"}},
        {"two joined", {"{\"a\":1}\n{\"reply\":3}"}, {"{\"a\":1}", "{\"reply\":3}"}},
        {"joined and split", {"{\"a\":1}{\"b\":", "{\"c\":[1,{}]}}"}, {"{\"a\":1}", "{\"b\":{\"c\":[1,{}]}}"}},
        {"braces inside strings", {"{\"t\":\"}{\\\"\"}", "{}"}, {"{\"t\":\"}{\\\"\"}", "{}"}},
        {"escaped backslash before quote", {"{\"t\":\"a\\\\\"}"}, {"{\"t\":\"a\\\\\"}"}},
        {"garbage before an object", {"xx 12 ]{\"reply\":3}"}, {"{\"reply\":3}"}},
        {"pretty printed", {"{\n    \"reply\": 3\n}\n"}, {"{\n    \"reply\": 3\n}"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        JsonObjectStream stream;
        QList<QByteArray> got;
        for (const QByteArray &read : c.reads)
            got += stream.append(read);
        EXPECT_EQ(got, c.objects);
        // Every case ends on a complete object, so nothing may remain buffered.
        EXPECT_EQ(stream.bufferedSize(), 0);
    }
}

TEST(JsonObjectStream, AnObjectPastTheCapIsDroppedWholeAndNothingInsideItIsDelivered)
{
    // A nested object after the cap must not come out as a message of its own.
    const QByteArray oversized = "{\"pad\":\"" + QByteArray(70000, 'x') + "\\\"}{\\\\\",\"inner\":{\"reply\":3}}";
    const QByteArray next = "{\"reply\":5}";
    // Chunk sizes run from much smaller than the cap to larger than it. The last one splits the
    // input only 5 bytes before the end of the oversized object, so that object's final bytes and
    // `next` arrive together.
    for (const qsizetype chunk : {qsizetype(1000), qsizetype(4096), qsizetype(65536), oversized.size() - 5}) {
        SCOPED_TRACE(chunk);
        JsonObjectStream stream;
        QList<QByteArray> got;
        const QByteArray input = oversized + next;
        for (qsizetype at = 0; at < input.size(); at += chunk) {
            got += stream.append(input.mid(at, chunk));
            // Checked after every append: the stream never holds more than the cap while it
            // discards the oversized object.
            EXPECT_LE(stream.bufferedSize(), JsonObjectStream::kDefaultCap);
        }
        EXPECT_EQ(got, QList<QByteArray>{next});
        EXPECT_EQ(stream.bufferedSize(), 0);
    }
}

} // namespace
