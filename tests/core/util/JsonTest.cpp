/*
 * Holds the JSON helpers to strict input and exact error texts. parseJson turns text into a tree
 * or throws JsonError, json::toInt32 narrows one value, and JsonObjectReader fetches members of a
 * parsed object, with defaults for absent ones. The tests keep that object in a named variable
 * while a reader works on it.
 */
#include "core/util/Json.h"

#include <gtest/gtest.h>

using namespace palomir::trainer;

TEST(Json, parseRejectsWhatIsNotStrictJson) {
    // "[1e400]" is well-formed, but the number is too large for a double.
    for (const char* text : {"{\"a\":1,}", "[1e400]", "// c\n{}", "{a:1}", "", "{\"a\":'x'}", "[1 2]"}) {
        EXPECT_THROW(parseJson(text), JsonError) << text;
    }
    EXPECT_NO_THROW(parseJson(" {\"a\": [1, 2]} "));
}

TEST(Json, parseRefusesNestingPastTheLimitBeforeBuildingATree) {
    // Wraps a 1 in depth levels: nested(2, "[", "]") gives "[[1]]".
    auto nested = [](int depth, const char* open, const char* close) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open;
        s += "1";
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    // The last text has an escaped quote as its key; taking that quote for the end of the string
    // would upset the count of braces. One level past the limit must fail, while the limit itself
    // passes below.
    for (const std::string& text : {nested(100000, "[", "]"), nested(100000, "{\"a\":", "}"),
                                    nested(kMaxJsonDepth + 1, "[", "]"), nested(kMaxJsonDepth + 1, "{\"\\\"\":", "}")}) {
        try {
            parseJson(text);
            ADD_FAILURE() << text.substr(0, 40);
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find("nested deeper than 128"), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(parseJson(nested(kMaxJsonDepth, "[", "]")));
    EXPECT_NO_THROW(parseJson(nested(kMaxJsonDepth, "{\"a\":", "}")));
    // Brackets inside strings are text.
    EXPECT_NO_THROW(parseJson("[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]"));
}

TEST(Json, dumpIsCompactAndKeepsInsertionOrder) {
    Json j = Json::object();
    j["z"] = 1;
    j["a"] = Json::array({"x", nullptr});
    j["m"] = true;
    EXPECT_EQ(dumpJson(j), R"({"z":1,"a":["x",null],"m":true})");
    EXPECT_EQ(dumpJson(parseJson(R"({"b":1,"a":2})")), R"({"b":1,"a":2})");
}

TEST(Json, int32ChecksTypeAndRange) {
    struct Case { const char* text; bool ok; std::int32_t value; };
    // "1e3" and "5.0" are whole in value but written as floating-point numbers, so they are
    // refused. The largest unsigned 64-bit value must not wrap round to -1.
    const Case cases[] = {
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"18446744073709551615", false, 0},
        {"1e3", false, 0},
        {"5.0", false, 0},
        {"4.5", false, 0},
        {"\"5\"", false, 0},
        {"true", false, 0},
        {"null", false, 0},
    };
    for (const auto& c : cases) {
        Json v = parseJson(c.text);
        if (c.ok) {
            EXPECT_EQ(json::toInt32(v, "n"), c.value) << c.text;
        } else {
            EXPECT_THROW(json::toInt32(v, "n"), JsonError) << c.text;
        }
    }
}

TEST(Json, errorTextsNameThePlace) {
    try {
        json::toInt32(parseJson("4.5"), "Thing.count");
        FAIL();
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "Thing.count: expected a 32-bit integer, got 4.5");
    }
    Json obj = parseJson(R"({"b":1})");
    JsonObjectReader r(obj, "Thing");
    try {
        // All missing members are reported in one message, in the order asked for; "b" is present
        // and not named.
        r.require({"a", "b", "c"});
        FAIL();
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "Thing: missing required members \"a\", \"c\"");
    }
    const Json array = parseJson("[]");
    EXPECT_THROW(JsonObjectReader(array, "Thing"), JsonError);
}

TEST(Json, readerDefaultsAndNulls) {
    Json obj = parseJson(R"({"s":"x","n":null,"l":["a","b"],"bad":[1],"unknown":{"deep":1}})");
    JsonObjectReader r(obj, "T");
    EXPECT_EQ(r.int32Or("missing", 7), 7);
    EXPECT_EQ(r.stringOr("s", "d"), "x");
    // nullableString treats null and absent alike, whereas the Or methods use their default only
    // for an absent member and throw on a wrong type.
    EXPECT_EQ(r.nullableString("n"), std::nullopt);
    EXPECT_EQ(r.nullableString("missing"), std::nullopt);
    EXPECT_EQ(r.stringListOr("l", {}), (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW(r.stringListOr("bad", {}), JsonError);
    EXPECT_THROW(r.stringOr("n", "d"), JsonError);  // null is not a string
    EXPECT_THROW(r.boolOr("s", false), JsonError);
}
