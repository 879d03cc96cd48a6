#include <gtest/gtest.h>

#include "core/data/JsonModule.h"
#include "core/usecase/SeedDecoder.h"
#include "tests/core/usecase/Fixture.h"

using namespace palomir::trainer;
using namespace palomir::trainer::usecasetest;
using usecase::SeedDecoder;

TEST(SeedDecoder, SplitsOnlyWellDelimitedArrays) {
    struct Case {
        std::string text;
        bool ok;
        std::vector<std::string> elements;
    };
    const std::vector<Case> cases{
        {" [ ] ", true, {}},
        {"[1, {\"a\":[1,2]} ,\"x,]\"]", true, {"1", " {\"a\":[1,2]} ", "\"x,]\""}},
        {"[\"a\\\"],\"]", true, {"\"a\\\"],\""}},
        {"[1,,2]", true, {"1", "", "2"}},  // the empty element fails when read
        {"[1] x", false, {}},
        {"[1", false, {}},
        {"{}", false, {}},
        {"[\"open]", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> parts;
        EXPECT_EQ(SeedDecoder::splitArray(c.text, parts), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.end()), c.elements) << c.text;
    }
}

TEST(SeedDecoder, LargeDocumentsDecodeLikeTheWholeDocumentReader) {
    Json list = Json::array();
    for (int i = 0; i < 6000; ++i) {
        auto q = question(std::to_string(i), domain::subjectEntries()[i % 9], {"PPL_A"}, i % 4)
                     .withExplanation("Weil \"Zitat\", [Klammer] und {Geschweift}, ü " + std::to_string(i));
        list.push_back(Question::toJson(q));
    }
    const std::string good = dumpJson(list);
    ASSERT_GT(good.size(), 1u << 20);
    EXPECT_EQ(SeedDecoder::decode(good), data::JsonModule::json().decodeQuestions(good));

    auto errorOf = [](auto decode, const std::string& text) -> std::string {
        try {
            decode(text);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    };
    const auto whole = [](const std::string& t) { return data::JsonModule::json().decodeQuestions(t); };
    const auto split = [](const std::string& t) { return SeedDecoder::decode(t); };
    std::string badIndex = good;
    badIndex.replace(badIndex.rfind("\"correctIndex\":2"), 16, "\"correctIndex\":9");
    std::string badSyntax = good;
    badSyntax.replace(badSyntax.find("},{") + 1, 1, ",,");
    // A question against the rules is skipped; a broken document fails whole.
    auto kept = SeedDecoder::decode(badIndex);
    EXPECT_EQ(kept.size(), 5999u);
    for (const auto& text : {badSyntax, good + "x", good.substr(0, good.size() - 1)}) {
        const auto expected = errorOf(whole, text);
        EXPECT_NE(expected, "no error");
        EXPECT_EQ(errorOf(split, text), expected);
    }
}
