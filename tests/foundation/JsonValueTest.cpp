/*
 * Checks that JsonValue parses exactly one bare JSON value, and that its lenient readers turn any
 * kind of value into an integer, a double, a boolean and text. A table of cases is run through all
 * four readers at once.
 */
#include "foundation/JsonValue.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

// Dereferences the optional from parse without checking it, so this helper is only for texts that
// parse.
QJsonValue json(const char *text)
{
    return *JsonValue::parse(QByteArray(text));
}

struct LenientCase {
    const char *json;
    qint64 integer;
    double real;
    bool boolean;
    const char *text;
};

TEST(JsonValue, LenientReadingsOfEveryKindOfValue)
{
    // Integers past qint64 clamp to its maximum ("1e30"). "9007199254740993" keeps its exact
    // integer while the double rounds to 9007199254740992. A string yields its leading number,
    // even after spaces ("12abc" gives 12). "\"0\"" reads false where "\"yes\"" reads true. Null,
    // objects and arrays give zeros and empty text.
    const LenientCase cases[] = {
        {"3000000000", 3000000000LL, 3e9, true, "3000000000"},
        {"9007199254740993", 9007199254740993LL, 9007199254740992.0, true, "9007199254740993"},
        {"-2.9", -2, -2.9, true, "-2.9"},
        {"1e30", std::numeric_limits<qint64>::max(), 1e30, true, "1e+30"},
        {"\"12abc\"", 12, 12.0, true, "12abc"},
        {"\" -7\"", -7, -7.0, true, " -7"},
        {"\"abc\"", 0, 0.0, false, "abc"},
        {"\"1.5x\"", 1, 1.5, true, "1.5x"},
        {"\"99999999999999999999\"", std::numeric_limits<qint64>::max(), 1e20, true, "99999999999999999999"},
        {"\"yes\"", 0, 0.0, true, "yes"},
        {"\"0\"", 0, 0.0, false, "0"},
        {"true", 1, 1.0, true, "1"},
        {"false", 0, 0.0, false, "0"},
        {"null", 0, 0.0, false, ""},
        {"{\"a\":1}", 0, 0.0, false, ""},
        {"[1]", 0, 0.0, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonValue v = json(c.json);
        EXPECT_EQ(JsonValue::toInt(v), c.integer);
        EXPECT_DOUBLE_EQ(JsonValue::toDouble(v), c.real);
        EXPECT_EQ(JsonValue::toBool(v), c.boolean);
        EXPECT_EQ(JsonValue::toText(v), QString::fromUtf8(c.text));
    }
}

TEST(JsonValue, ParsesBareValuesAndRejectsWhatIsNotOneJsonValue)
{
    EXPECT_EQ(JsonValue::parse("42")->toInt(), 42);
    EXPECT_EQ(JsonValue::parse("\"x\"")->toString(), "x");
    EXPECT_TRUE(JsonValue::parse("null")->isNull());
    EXPECT_TRUE(JsonValue::parse(" {\"a\":1} ")->isObject());
    // Empty or blank input, two values, an unclosed object and non-JSON text must all give an
    // empty optional.
    for (const char *bad : {"", "   ", "1,2", "1],[2", "{", "abc", "<html>"})
        EXPECT_FALSE(JsonValue::parse(bad).has_value()) << bad;
}

} // namespace
