/*
 * Holds the tree-less JSON paths of the question data against the tree-based ones, which act as
 * the reference. Texts go through decodeTranslationsFast or decodeQuestionFast, and a result is
 * compared with what parseJson and domain::Question make of the same text. An empty result is a
 * refusal, not an error: it hands the text to the full reader. In the other direction,
 * encodeTranslations must match dumpJson over translationsToJson byte for byte, so both writers
 * can be used on the same stored rows.
 */
#include <gtest/gtest.h>

#include "core/data/JsonModule.h"

using namespace palomir::trainer;
using namespace palomir::trainer::data;

// The quick reader of the stored translations must agree with the full JSON
// reader wherever it answers, and leave everything else to it.
TEST(JsonModule, QuickTranslationsReaderAgreesWithTheFullReader) {
    struct Case {
        const char* name;
        std::string text;
        bool quick;  // expected to be read by the quick path
    };
    // A false flag does not mean broken JSON: the code point escape and the extra member are
    // valid, yet are left to the full reader. Bytes such as C3 28 (a lead byte without its
    // continuation) and C0 AF (an overlong slash) sit in ordinary literals joined to the raw ones,
    // because a raw literal would keep the backslash and letters as plain characters.
    const std::vector<Case> cases = {
        {"plain", R"({"DE":{"q":"Wie hoch?","options":["a","b","c","d"]},"EN":{"q":"How high?","options":["1","2"]}})", true},
        {"blanks", " { \"DE\" : { \"options\" : [ \"x\" , \"y\" ] , \"q\" : \"?\" } } ", true},
        {"umlauts and escapes", R"({"DE":{"q":"Höhe \"QNH\"\n\t\\ / ©€😀","options":[]}})", true},
        {"written by the encoder", "", true},
        {"unicode escape", R"({"DE":{"q":"\u00e4","options":["a"]}})", false},
        {"extra member", R"({"DE":{"q":"?","options":["a"],"hint":{"x":[1,2]}}})", false},
        {"duplicate language", R"({"DE":{"q":"1","options":[]},"DE":{"q":"2","options":[]}})", false},
        {"empty object", "{}", false},
        {"missing options", R"({"DE":{"q":"?"}})", false},
        {"number option", R"({"DE":{"q":"?","options":[1]}})", false},
        {"bad utf-8", std::string(R"({"DE":{"q":")") + "\xC3\x28" + R"(","options":[]}})", false},
        {"overlong utf-8", std::string(R"({"DE":{"q":")") + "\xC0\xAF" + R"(","options":[]}})", false},
        {"raw control", std::string(R"({"DE":{"q":"a)") + "\x01" + R"(","options":[]}})", false},
        {"ascii runs around escapes and utf-8", R"({"DE":{"q":"ab\"cd\\ef/ghä€x","options":["x\ty"]}})", true},
        {"ascii runs ending in an escape", "{\"DE\":{\"q\":\"delete \x7f then \\\"q\\\"\",\"options\":[\"long plain option text\\n\"]}}", true},
        {"ascii run cut by the end", R"({"DE":{"q":"abc\)", false},
        {"trailing comma", R"({"DE":{"q":"?","options":["a",]}})", false},
        {"trailing text", R"({"DE":{"q":"?","options":[]}} x)", false},
        {"not an object", R"(["DE"])", false},
        {"truncated", R"({"DE":{"q":"?","opt)", false},
    };
    domain::Translations encoded;
    encoded.put("FR", domain::QuestionText{"Quelle \"altitude\" ?", {"é", "ü\\", "\n"}});
    encoded.put("DE", domain::QuestionText{"", {}});
    // Taken by value because the table is const and the text may be filled in below: a case with
    // an empty text gets the encoder's own output, which ties the quick reader to what the writer
    // produces.
    for (auto c : cases) {
        if (c.text.empty()) c.text = JsonModule::json().encodeTranslations(encoded);
        auto quick = JsonFormat::decodeTranslationsFast(c.text);
        EXPECT_EQ(quick.has_value(), c.quick) << c.name;
        // Stays empty when the full reader throws, so a quick answer to a text that the full
        // reader rejects also fails the comparison below.
        std::optional<domain::Translations> full;
        try {
            full = domain::Question::translationsFromJson(parseJson(c.text));
        } catch (const std::exception&) {
        }
        if (quick) {
            EXPECT_EQ(quick, full) << c.name;
        }
        // The public decoder must behave like the full reader for quick and refused texts alike:
        // same value, or an exception where the full reader threw. If it returned a value while
        // full is empty, both expectations here would fail.
        try {
            EXPECT_EQ(JsonModule::json().decodeTranslations(c.text), full) << c.name;
            EXPECT_TRUE(full) << c.name;
        } catch (const std::exception&) {
            EXPECT_FALSE(full) << c.name;
        }
    }
}

// The stored translations are written without a JSON tree; the bytes must be
// what the tree writer gave, escapes and broken UTF-8 included.
TEST(JsonModule, TranslationsWriterGivesTheTreeWritersBytes) {
    // The text with the zero byte is built with its length, 12, since a plain C string would end
    // after "nul ". ED A0 80 is an encoded surrogate, and E2 82 is a three-byte character without
    // its last byte.
    const std::vector<std::string> texts{
        "",
        "Plain question?",
        "quote \" backslash \\ slash /",
        "controls \b\f\n\r\t \x01\x1f \x7f end",
        std::string("nul \0 inside", 12),
        "é ü ß 中文 عربى 🛩",
        "broken \xC3 lead",
        "overlong \xC0\xAF and surrogate \xED\xA0\x80",
        "cut at end \xE2\x82",
    };
    for (const auto& text : texts) {
        domain::Translations t;
        t.put("EN", domain::QuestionText{text, {"a", text, "", "d"}});
        t.put("DE", domain::QuestionText{"Frage", {}});
        // The language key needs escaping too: "quote ..." gives the key Z"quo. The result stays
        // apart from EN and DE, so this entry cannot replace one of them.
        t.put(text.empty() ? "XX" : "Z\"" + text.substr(0, 3), domain::QuestionText{text, {text}});
        EXPECT_EQ(JsonModule::json().encodeTranslations(t), dumpJson(domain::Question::translationsToJson(t))) << text;
    }
    EXPECT_EQ(JsonModule::json().encodeTranslations(domain::Translations{}), "{}");
}

// A catalogue question read without a tree must be what the full reader
// reads, and everything unusual must be left to the full reader.
TEST(JsonModule, QuickQuestionReaderAgreesWithTheFullReader) {
    // One member without outer braces, so that it can be joined into the objects below at
    // different places. Its four options make 0 to 3 the valid range of correctIndex.
    const std::string tr = R"("translations":{"EN":{"q":"Why?","options":["a","b","c","d"]},"DE":{"q":"Wa\"rum?","options":["á","b","c","d"]}})";
    struct Case {
        std::string text;
        bool quick;
    };
    // Member order and blanks are free, and licenses, imageRef, difficulty, isFree and explanation
    // may be absent. Anything else is refused even if its meaning seems clear, as with 1.0 for an
    // index. The last text lacks its closing brace.
    const std::vector<Case> cases{
        {R"({"id":"q1","subject":"METEOROLOGY","correctIndex":2,)" + tr + "}", true},
        {R"({ "id" : "q1", "subject":"AIR_LAW", "correctIndex":0, )" + tr +
             R"(, "licenses":["PPL_A","SPL"], "imageRef":null, "difficulty":3, "isFree":false, "explanation":"x\ny"})",
         true},
        {R"({"id":"q1","subject":"AIR_LAW","correctIndex":1,)" + tr + R"(,"imageRef":"a.webp","licenses":[],"isFree":true})", true},
        {R"({"id":"q1","subject":"AIR_LAW","correctIndex":1.0,)" + tr + "}", false},        // fraction
        {R"({"id":"q1","subject":"AIR_LAW","correctIndex":01,)" + tr + "}", false},         // not JSON
        {R"({"id":"q1","subject":"AIR_LAW","correctIndex":7,)" + tr + "}", false},          // out of range
        {R"({"id":"q1","subject":"AIR_LAW","correctIndex":-1,)" + tr + "}", false},
        {R"({"id":"q1","subject":"ASTROLOGY","correctIndex":1,)" + tr + "}", false},        // unknown subject
        {R"({"id":"q1","subject":"AIR_LAW",)" + tr + "}", false},                            // missing member
        {R"({"id":"q1","id":"q2","subject":"AIR_LAW","correctIndex":1,)" + tr + "}", false}, // duplicate
        {R"({"id":"q1","subject":"AIR_LAW","correctIndex":1,"extra":1,)" + tr + "}", false}, // unknown member
        {R"({"id":"q\u0031","subject":"AIR_LAW","correctIndex":1,)" + tr + "}", false},     // code point escape
        {R"({"id":"q1","subject":"AIR_LAW","correctIndex":1,"isFree":1,)" + tr + "}", false},
        {R"({"id":"q1","subject":"AIR_LAW","correctIndex":1,"difficulty":9,)" + tr + "}", false},
        {R"({"id":"q1","subject":"AIR_LAW","correctIndex":1,"translations":{}})", false},
        {R"({"id":"q1","subject":"AIR_LAW","correctIndex":1,)" + tr + "} x", false},
        {R"({"id":"q1","subject":"AIR_LAW","correctIndex":1,)" + tr, false},
    };
    for (const auto& c : cases) {
        auto quick = JsonFormat::decodeQuestionFast(c.text);
        EXPECT_EQ(quick.has_value(), c.quick) << c.text;
        // Only answers are compared; for a refused text the refusal itself is the whole check,
        // whatever the full reader would do with it.
        if (quick) {
            EXPECT_EQ(*quick, domain::Question::fromJson(parseJson(c.text))) << c.text;
        }
    }
}
