/*
 * Checks that the fast readers of the question catalogue agree with the plain JSON reader. The
 * document is first cut into its array elements, and these are then either decoded into questions
 * or read straight into database rows. The tests compare the cut pieces, the decoded questions,
 * the error texts and finally the stored rows of both ways. Large documents are built on purpose,
 * because size decides whether reader threads take part.
 */
#include <gtest/gtest.h>

#include "core/data/JsonModule.h"
#include "core/data/QuestionRepository.h"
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
    // Commas and brackets inside strings or nested values must not split, and an escaped quote
    // does not end a string. Elements keep the blanks around them, as the second case shows. Text
    // after the closing bracket, an open array or an open string makes the split fail.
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
        // The parts are views into c.text, so they are valid only while that string lives. They
        // are copied into strings just for the comparison, and their content is not checked after
        // a failed split.
        std::vector<std::string_view> parts;
        EXPECT_EQ(SeedDecoder::splitArray(c.text, parts), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.end()), c.elements) << c.text;
        }
    }
}

TEST(SeedDecoder, LargeDocumentsDecodeLikeTheWholeDocumentReader) {
    Json list = Json::array();
    for (int i = 0; i < 6000; ++i) {
        // The explanation carries quotes, brackets and braces so that a splitter which ignored
        // string limits would cut in the wrong place. Index and subject vary with i to give
        // differing questions.
        auto q = question(std::to_string(i), domain::subjectEntries()[i % 9], {"PPL_A"}, i % 4)
                     .withExplanation("Weil \"Zitat\", [Klammer] und {Geschweift}, ü " + std::to_string(i));
        list.push_back(Question::toJson(q));
    }
    const std::string good = dumpJson(list);
    // A hard stop, since a shorter text would leave the large-document case untested while the
    // comparisons still passed.
    ASSERT_GT(good.size(), 1u << 20);
    EXPECT_EQ(SeedDecoder::decode(good), data::JsonModule::json().decodeQuestions(good));

    // Returns the message instead of throwing, so the two readers can be compared by text. The "no
    // error" result lets the loop below notice a document that was wrongly accepted.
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
    // The search finds the last question with index 2, and the 16 characters replaced are exactly
    // the key, the colon and the digit. Index 9 is valid JSON but points at no option, so one of
    // 6000 questions is dropped.
    badIndex.replace(badIndex.rfind("\"correctIndex\":2"), 16, "\"correctIndex\":9");
    std::string badSyntax = good;
    // Doubles the comma between two questions, which leaves an empty element in the array.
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

namespace {
// Every stored value of every row in insertion order, with its type, so that
// NULL and '' or text and blob differ.
std::vector<std::string> storedRows(db::SqliteDriver& driver) {
    std::vector<std::string> rows;
    // Reading the rowid as a column as well as sorting by it makes a different insertion order or
    // numbering show up as a difference.
    driver.query(db::SqliteDriver::kNoCache, "rows",
                 "SELECT rowid, id, subjectId, translations, correctIndex, licenses, imageRef, explanation, difficulty, "
                 "isFree FROM QuestionEntity ORDER BY rowid",
                 {}, [&](const db::SqlRow& r) {
                     std::string row;
                     for (int c = 0; c < r.columnCount(); ++c) row += (r.isNull(c) ? "NULL" : "'" + r.text(c) + "'") + "|";
                     rows.push_back(row);
                 });
    return rows;
}
}  // namespace

// Rows stored straight from the document must be the bytes the decoded
// questions were stored as, whatever the texts hold; plain questions, and
// those only blanks keep from the stored form, must take that way.
TEST(SeedDecoder, StoredRowsAreTheBytesTheDecodedQuestionsGave) {
    // The raw literals hand their backslashes on to JSON as escapes. The byte 7F cannot be written
    // that way, so it comes from an ordinary literal placed between them.
    const std::string tr =
        R"("translations":{"DE":{"q":"Höhe \"QNH\" \\ ©€😀 \b\f\n\r\t )" "\x7f" R"(","options":["a","\"b\"","c\\","d"]},)"
        R"("EN":{"q":"x","options":["1","2","3","4","5"]}})";
    struct Case {
        const char* name;
        std::string element;
        bool stored;  // read into its row without decoding
    };
    const std::vector<Case> cases{
        {"every member", R"({"id":"a1","subject":"AIR_LAW","correctIndex":1,)" + tr +
             R"(,"licenses":["PPL_A","SPL","LAPL_A"],"imageRef":"img/a 1.webp","difficulty":3,"isFree":false,)"
             R"("explanation":"Weil \"so\" [1], {2}\n"})", true},
        {"one language, defaults", R"({"id":"a2","subject":"METEOROLOGY","correctIndex":0,)"
             R"("translations":{"RO":{"q":"Ce?","options":["ă","â","î","ș"]}}})", true},
        {"blanks", " {\n \"id\" : \"a3\" ,\t\"translations\" : { \"EN\" : { \"q\" : \"Why?\" , \"options\" : [ \"1\" ,"
                   " \"2\" , \"3\" , \"4\" ] } , \"DE\":{\"q\":\"\",\"options\":[\"a\",\"b\",\"c\",\"d\"]} } , "
                   "\"subject\" : \"NAVIGATION\" , \"correctIndex\" : 3 , \"licenses\" : [ \"SPL\" ] } ", true},
        {"escapes in id, licence and image", R"({"id":"a\"4\\","subject":"NAVIGATION","correctIndex":2,)" + tr +
             R"(,"licenses":["PPL\tA","x"],"imageRef":"x\ty"})", true},
        {"quote in a language", R"({"id":"a5","subject":"AIR_LAW","correctIndex":0,)"
             R"("translations":{"D\"E":{"q":"?","options":["a","b","c","d"]}}})", true},
        {"no image, no licences", R"({"id":"a6","subject":"AIR_LAW","correctIndex":0,)" + tr +
             R"(,"imageRef":null,"licenses":[],"explanation":""})", true},
        {"repeated id", R"({"id":"a1","subject":"NAVIGATION","correctIndex":0,)" + tr + "}", true},
        {"escaped slash", R"({"id":"a7","subject":"AIR_LAW","correctIndex":0,)"
             R"("translations":{"EN":{"q":"km\/h","options":["a","b","c","d"]}}})", false},
        {"code points", R"({"id":"a8","subject":"AIR_LAW","correctIndex":0,)"
             R"("translations":{"EN":{"q":"\u00e9\u0001\ud83d\ude00","options":["a","b","c","d"]}}})", false},
        {"options first", R"({"id":"a9","subject":"AIR_LAW","correctIndex":0,)"
             R"("translations":{"EN":{"options":["a","b","c","d"],"q":"?"}}})", false},
        {"unknown member", R"({"id":"a10","subject":"AIR_LAW","correctIndex":0,"hint":[1],)" + tr + "}", false},
        {"repeated language", R"({"id":"a11","subject":"AIR_LAW","correctIndex":0,)"
             R"("translations":{"EN":{"q":"1","options":["a","b","c","d"]},"EN":{"q":"2","options":["a","b","c","d"]}}})",
         false},
        {"three options", R"({"id":"a12","subject":"AIR_LAW","correctIndex":0,)"
             R"("translations":{"EN":{"q":"?","options":["a","b","c"]}}})", false},
    };
    std::string small = "[";
    for (const auto& c : cases) {
        const std::string one = "[" + c.element + "]";
        // Stays 0 if decodeStored throws, which is the expected value for an element that cannot
        // be read in place. A negative decoded marks an entry whose row was read directly.
        std::size_t inPlace = 0;
        try {
            const auto read = SeedDecoder::decodeStored(one);
            ASSERT_EQ(read.size(), 1u) << c.name;
            inPlace = read.entries[0].decoded < 0 ? 1 : 0;
        } catch (const JsonError&) {
            EXPECT_THROW(SeedDecoder::decode(one), JsonError) << c.name;  // skipped by both ways
        }
        EXPECT_EQ(inPlace, c.stored ? 1u : 0u) << c.name;
        small += (small.size() > 1 ? "," : "") + c.element;
    }
    small += "]";
    // Large enough for the reader threads; each copy has ids of its own.
    std::string large = "[";
    // Whole copies are added until the text reaches 1.5 MiB, well over the limit asserted below.
    // The outer brackets of the small document are cut off so that the copies join into one array.
    for (int copy = 0; large.size() < (3u << 20) / 2; ++copy) {
        std::string part = small.substr(1, small.size() - 2);
        // Offset 6 is just behind the opening quote of the value, so a1 becomes c0-a1 in the first
        // copy. The changed text no longer matches the pattern, so the search moves on. The id
        // used twice within a copy stays a duplicate.
        for (auto at = part.find("\"id\":\"a"); at != std::string::npos; at = part.find("\"id\":\"a", at + 1))
            part.insert(at + 6, "c" + std::to_string(copy) + "-");
        // The element with blanks writes its key as "id" : "a, two characters longer, and needs
        // its own search and offset 8.
        for (auto at = part.find("\"id\" : \"a"); at != std::string::npos; at = part.find("\"id\" : \"a", at + 1))
            part.insert(at + 8, "c" + std::to_string(copy) + "-");
        large += (copy ? "," : "") + part;
    }
    large += "]";
    ASSERT_GT(large.size(), 1u << 20);

    for (const std::string* doc : {&small, &large}) {
        // Each way gets its own new database, so rows and row numbers start equal. Both writes are
        // waited for before any row is read.
        storetest::TestDb before, after;
        data::QuestionRepository(before.database).replaceAll(SeedDecoder::decode(*doc), "full").get();
        data::QuestionRepository(after.database)
            .replaceAll(std::make_shared<data::SeedCatalogue>(SeedDecoder::decodeStored(*doc)), "full")
            .get();
        const auto rows = storedRows(*before.driver);
        // Guards against two empty tables, which would also compare as equal.
        EXPECT_GT(rows.size(), 9u);
        EXPECT_EQ(storedRows(*after.driver), rows) << (doc == &small ? "small" : "large");
    }
}
