/*
 * Pins what a question accepts, which language and image address it gives out, and how it is read
 * from and written to JSON. The constructor's checks also apply to changed copies and to entries
 * read from JSON, so the same messages turn up in all three places. Full messages are compared
 * because, with several faults at once, the order of the checks decides which one is reported.
 */
#include "core/domain/Errors.h"
#include "core/domain/Question.h"

#include <unordered_set>

#include <gtest/gtest.h>

#include "PrintRecords.h"

using namespace palomir::trainer;
using namespace palomir::trainer::domain;

namespace {

// Builds translations in the order given, with contents that reveal their language: "DE" yields
// the text "q-DE" and the options "DE0" to "DE3".
Translations texts(std::initializer_list<std::string> langs) {
    Translations t;
    for (const auto& l : langs) t.put(l, QuestionText{"q-" + l, {l + "0", l + "1", l + "2", l + "3"}});
    return t;
}

// Returns the message of any standard exception, as the callers here provoke both constructor and
// JSON errors. The exception type is lost, so tests that care about it check it separately.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(Question, constructorChecksInOrderWithTheirMessages) {
    struct Case { const char* name; Translations t; int correct; int difficulty; std::string message; };
    // Translations are checked first, then the index, then the difficulty. The second row breaks
    // all three rules and reports only the missing translation; with a translation present, index
    // 9 is reported before difficulty 9.
    const Case cases[] = {
        {"empty translations", {}, 0, 1, "Question 7 needs at least one translation"},
        {"empty beats index", {}, 9, 9, "Question 7 needs at least one translation"},
        {"index 4", texts({"DE"}), 4, 1, "Question 7 correctIndex must be 0..3, got 4"},
        {"index -1", texts({"DE"}), -1, 1, "Question 7 correctIndex must be 0..3, got -1"},
        {"index beats difficulty", texts({"DE"}), 9, 9, "Question 7 correctIndex must be 0..3, got 9"},
        {"difficulty 0", texts({"DE"}), 0, 0, "Question 7 difficulty must be 1..3, got 0"},
        {"difficulty 4", texts({"DE"}), 3, 4, "Question 7 difficulty must be 1..3, got 4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] { Question("7", Subject::AIR_LAW, c.correct, c.t, {}, {}, c.difficulty); }),
                  c.message)
            << c.name;
        // The same call runs again to check the type, which the message alone does not show.
        EXPECT_THROW(Question("7", Subject::AIR_LAW, c.correct, c.t, {}, {}, c.difficulty), ArgumentError);
    }
    // Both ends of each range are allowed, and an empty id is accepted.
    for (int i : {0, 3})
        for (int d : {1, 3}) EXPECT_NO_THROW(Question("", Subject::AIR_LAW, i, texts({"DE"}), {}, {}, d));
}

TEST(Question, copiesRunTheChecksAgain) {
    Question q("1", Subject::NAVIGATION, 2, texts({"DE"}));
    EXPECT_EQ(q.withExplanation("why").explanation(), "why");
    EXPECT_EQ(q.withCorrectIndex(3).correctIndex(), 3);
    // The changed copy goes through the constructor's checks, so it cannot hold an index that a
    // new question would refuse.
    EXPECT_EQ(messageOf([&] { q.withCorrectIndex(5); }), "Question 1 correctIndex must be 0..3, got 5");
    EXPECT_THROW(q.withTranslations({}), ArgumentError);
    EXPECT_THROW(q.withDifficulty(0), ArgumentError);
}

TEST(Question, languageChoiceFallsBackToGermanEnglishThenFirst) {
    struct Case { std::initializer_list<std::string> langs; const char* asked; const char* expected; };
    // The asked language wins if present, then DE, then EN, then the first one stored. With NL and
    // EN stored and FR asked, EN is chosen although NL comes first.
    const Case cases[] = {
        {{"EN", "DE"}, "FR", "q-DE"},
        {{"NL", "EN"}, "FR", "q-EN"},
        {{"RO"}, "FR", "q-RO"},
        {{"DE", "EN"}, "de", "q-DE"},
        {{"EN", "DE", "FR"}, "FR", "q-FR"},
        {{"SL", "IC"}, "", "q-SL"},
    };
    for (const auto& c : cases) {
        Question q("1", Subject::AIR_LAW, 0, texts(c.langs));
        EXPECT_EQ(q.textFor(c.asked), c.expected) << c.asked;
        // Dropping "q-" from "q-DE" and adding "0" gives "DE0", the first option of that language.
        // This proves that text and options come from the same translation.
        EXPECT_EQ(q.optionsFor(c.asked).front(), std::string(c.expected).substr(2) + "0");
    }
    Question noGerman("1", Subject::AIR_LAW, 0, texts({"FR", "EN"}));
    // Without an asked language the same fallback applies, so EN is preferred to FR although FR
    // was stored first.
    EXPECT_EQ(noGerman.text(), "q-EN");
    EXPECT_EQ(noGerman.options().size(), 4u);
    EXPECT_EQ(Question("1", Subject::AIR_LAW, 0, texts({"FR", "NL"})).text(), "q-FR");
}

TEST(Question, imageUrlGivesTheStoreAddressOrNothing) {
    const std::string base = "https://example.test";
    struct Case { std::optional<std::string> ref; std::optional<std::string> url; };
    // Absent and blank references give no address. Slashes between path parts are kept, while
    // other special characters are percent-encoded byte by byte: "ä" is two bytes in UTF-8 and
    // becomes %C3%A4. A percent sign is encoded too, so "%2F" becomes "%252F" and decoding it once
    // does not produce a slash.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"fig1.png", base + "/storage/v1/object/public/question-images/fig1.png"},
        {"met/cloud 2.png", base + "/storage/v1/object/public/question-images/met/cloud%202.png"},
        {"ä.png", base + "/storage/v1/object/public/question-images/%C3%A4.png"},
        {"a%2F.png", base + "/storage/v1/object/public/question-images/a%252F.png"},
        // References that are absolute or could leave the image store give no image.
        {"https://evil.test/x.png", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"../secret.png", std::nullopt},
        {"a/../../b.png", std::nullopt},
        {"a\\b.png", std::nullopt},
        {"x.png?download=1", std::nullopt},
        {"x.png#frag", std::nullopt},
    };
    for (const auto& c : cases) {
        Question q("1", Subject::METEOROLOGY, 0, texts({"DE"}), {}, c.ref);
        EXPECT_EQ(q.imageUrl(base), c.url) << c.ref.value_or("(absent)");
    }
    Question q("1", Subject::METEOROLOGY, 0, texts({"DE"}), {}, std::string("f.png"));
    // The base is joined exactly as given, so its trailing slash stays next to the path's own.
    EXPECT_EQ(q.imageUrl("https://h/"), "https://h//storage/v1/object/public/question-images/f.png");
}

TEST(Question, readsMinimalEntryWithDefaults) {
    // The number of options is free: DE has none and FR has one. The index is only held to 0..3
    // and is not compared with the length of a list.
    Question q = Question::fromJson(parseJson(
        R"({"id":"2651","subject":"METEOROLOGY","correctIndex":1,
            "translations":{"EN":{"q":"Q","options":["a","b","c","d"]},"DE":{"q":"F","options":[]},"FR":{"q":"X","options":["1"]}}})"));
    EXPECT_EQ(q.id(), "2651");
    EXPECT_EQ(q.subject(), Subject::METEOROLOGY);
    EXPECT_TRUE(q.licenses().empty());
    EXPECT_EQ(q.imageRef(), std::nullopt);
    EXPECT_EQ(q.difficulty(), 1);
    EXPECT_TRUE(q.isFree());
    EXPECT_EQ(q.explanation(), "");
    // The languages keep the order of the JSON text, yet the default text below is still the
    // German one.
    EXPECT_EQ(q.availableLanguages(), (std::vector<std::string>{"EN", "DE", "FR"}));
    EXPECT_EQ(q.text(), "F");
}

TEST(Question, readsEveryMemberAndSkipsUnknownOnes) {
    // The members stand in a different order from the writer's, and unknown ones are skipped both
    // at the top level and inside a translation.
    Question q = Question::fromJson(parseJson(
        R"({"source":"note","explanation":"E","isFree":false,"difficulty":3,"imageRef":"i.png",
            "licenses":["PPL_A","SPL"],"translations":{"DE":{"q":"F","options":["a","b","c"],"extra":{"x":[1]}}},
            "correctIndex":2,"subject":"AIR_LAW","id":"9"})"));
    Question expected("9", Subject::AIR_LAW, 2, Translations{{"DE", QuestionText{"F", {"a", "b", "c"}}}},
                      {"PPL_A", "SPL"}, std::string("i.png"), 3, false, "E");
    EXPECT_EQ(q, expected);
    EXPECT_EQ(Question::fromJson(Question::toJson(q)), q);
    // For imageRef null means the same as leaving it out. Other members do not allow this: a null
    // explanation fails in the next test.
    auto nullImage = Question::fromJson(
        parseJson(R"({"id":"1","subject":"AIR_LAW","correctIndex":0,"translations":{"DE":{"q":"","options":[]}},"imageRef":null})"));
    EXPECT_EQ(nullImage.imageRef(), std::nullopt);
}

TEST(Question, badEntriesFailWithClearErrors) {
    // A valid translations member, so that a row using it fails for its own fault and not for a
    // missing translation.
    const std::string tr = R"("translations":{"DE":{"q":"F","options":["a","b","c","d"]}})";
    struct Case { std::string json; std::string message; };
    // Absent required members are gathered into one message in a fixed order, so an entry with
    // only a subject lists the other three. Type faults name a path such as Question.correctIndex,
    // while range faults carry the constructor's wording with the question's id.
    const Case cases[] = {
        {R"({"id":"1","subject":"AIR_LAW","correctIndex":0})",
         "Question: missing required member \"translations\""},
        {R"({"subject":"AIR_LAW"})",
         "Question: missing required members \"id\", \"correctIndex\", \"translations\""},
        {R"({"id":"1","subject":"meteorology","correctIndex":0,)" + tr + "}",
         "Question.subject: unknown subject \"meteorology\""},
        {R"({"id":"1","subject":"AIR_LAW","correctIndex":0,"translations":{}})",
         "Question 1 needs at least one translation"},
        {R"({"id":"1","subject":"AIR_LAW","correctIndex":7,)" + tr + "}",
         "Question 1 correctIndex must be 0..3, got 7"},
        {R"({"id":"1","subject":"AIR_LAW","correctIndex":1.5,)" + tr + "}",
         "Question.correctIndex: expected a 32-bit integer, got 1.5"},
        {R"({"id":"1","subject":"AIR_LAW","correctIndex":4294967296,)" + tr + "}",
         "Question.correctIndex: expected a 32-bit integer, got 4294967296"},
        {R"({"id":1,"subject":"AIR_LAW","correctIndex":0,)" + tr + "}",
         "Question.id: expected a string, got 1"},
        {R"({"id":"1","subject":"AIR_LAW","correctIndex":0,"translations":{"DE":{"q":"F"}}})",
         "Question.translations.DE: missing required member \"options\""},
        {R"({"id":"1","subject":"AIR_LAW","correctIndex":0,"translations":{"DE":{"q":"F","options":[1]}}})",
         "Question.translations.DE.options[0]: expected a string, got 1"},
        {R"({"id":"1","subject":"AIR_LAW","correctIndex":0,"explanation":null,)" + tr + "}",
         "Question.explanation: expected a string, got null"},
        {R"({"id":"1","subject":"AIR_LAW","correctIndex":0,"licenses":"PPL_A",)" + tr + "}",
         "Question.licenses: expected an array, got a string"},
        {R"({"id":"1","subject":"AIR_LAW","correctIndex":0,"isFree":1,)" + tr + "}",
         "Question.isFree: expected a boolean, got 1"},
        {R"(["not an object"])", "Question: expected an object, got an array"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] { Question::fromJson(parseJson(c.json)); }), c.message) << c.json;
        // JSON errors and the constructor's argument errors share this base class, so a caller can
        // catch both with one handler.
        EXPECT_THROW(Question::fromJson(parseJson(c.json)), std::invalid_argument);
    }
}

TEST(Question, oneBadEntryFailsTheWholeCatalogue) {
    const std::string good = R"({"id":"1","subject":"AIR_LAW","correctIndex":0,"translations":{"DE":{"q":"F","options":["a","b","c","d","e"]}}})";
    // Two entries with the same id are both kept, and five options are accepted.
    EXPECT_EQ(Question::listFromJsonText("[" + good + "," + good + "]").size(), 2u);
    // Inside a list the error path starts with the entry's position, counted from zero, so the
    // second entry is questions[1].
    EXPECT_EQ(messageOf([&] { Question::listFromJsonText("[" + good + R"(,{"id":"2"}])"); }),
              "questions[1]: missing required members \"subject\", \"correctIndex\", \"translations\"");
    EXPECT_THROW(Question::listFromJsonText("{}"), JsonError);
    // The closing bracket is missing, so the text fails even though its only entry is complete.
    EXPECT_THROW(Question::listFromJsonText("[" + good), JsonError);
}

TEST(Question, writerLeavesDefaultsOutAndKeepsOrder) {
    Question q("5", Subject::NAVIGATION, 3, Translations{{"EN", {"Q", {"a"}}}, {"DE", {"F", {"b"}}}});
    // Only the four required members appear, because the others still hold their defaults. EN
    // stays before DE as it was stored.
    EXPECT_EQ(dumpJson(Question::toJson(q)),
              R"({"id":"5","subject":"NAVIGATION","correctIndex":3,"translations":{"EN":{"q":"Q","options":["a"]},"DE":{"q":"F","options":["b"]}}})");
    // Each optional member gets a value other than its default, so all five must appear, after the
    // required ones and in a fixed order.
    Question full = q.withLicenses({"GPL"}).withImageRef(std::string("x.png")).withDifficulty(2).withIsFree(false).withExplanation("E");
    EXPECT_EQ(dumpJson(Question::toJson(full)),
              R"({"id":"5","subject":"NAVIGATION","correctIndex":3,"translations":{"EN":{"q":"Q","options":["a"]},"DE":{"q":"F","options":["b"]}},"licenses":["GPL"],"imageRef":"x.png","difficulty":2,"isFree":false,"explanation":"E"})");
    // A translation has no optional parts: an empty option list is still written, and the reader
    // needs it, as it rejects a translation without options.
    EXPECT_EQ(dumpJson(QuestionText::toJson({"Q", {}})), R"({"q":"Q","options":[]})");
    // The keys are compared as a list because equality of questions ignores the order of the
    // translations.
    EXPECT_EQ(Question::translationsFromJson(Question::translationsToJson(q.translations())).keys(),
              (std::vector<std::string>{"EN", "DE"}));
}

TEST(Question, equalityHashAndTextForm) {
    Question a("5", Subject::NAVIGATION, 3, Translations{{"EN", {"Q", {"a"}}}, {"DE", {"F", {"b"}}}});
    Question b("5", Subject::NAVIGATION, 3, Translations{{"DE", {"F", {"b"}}}, {"EN", {"Q", {"a"}}}});
    EXPECT_EQ(a, b);
    // Equal questions must share a hash, or an unordered set could keep both.
    EXPECT_EQ(std::hash<Question>{}(a), std::hash<Question>{}(b));
    EXPECT_NE(a, a.withIsFree(false));
    // a and b collapse into one element, and the copy with id 6 adds the second.
    std::unordered_set<Question> set{a, b, a.withId("6")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(QuestionText({"Q", {"a", "b"}}).toString(), "QuestionText(q=Q, options=[a, b])");
    // The image reference is printed without quotes, and the empty explanation leaves nothing
    // after its equals sign.
    EXPECT_EQ(a.withImageRef(std::string("i.png")).toString(),
              "Question(id=5, subject=NAVIGATION, correctIndex=3, translations={EN=QuestionText(q=Q, "
              "options=[a]), DE=QuestionText(q=F, options=[b])}, licenses=[], imageRef=i.png, "
              "difficulty=1, isFree=true, explanation=)");
}
