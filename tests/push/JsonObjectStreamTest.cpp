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
        EXPECT_EQ(stream.bufferedSize(), 0);
    }
}

TEST(JsonObjectStream, DropsAnUnfinishedObjectPastTheCap)
{
    JsonObjectStream stream(16);
    EXPECT_TRUE(stream.append("{\"x\":\"0123456789abcdef").isEmpty());
    EXPECT_EQ(stream.bufferedSize(), 0);
    EXPECT_EQ(stream.append("{\"reply\":3}"), QList<QByteArray>{"{\"reply\":3}"});
}

} // namespace
