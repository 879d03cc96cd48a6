/*
 * Checks how topic JSON becomes records and what those records then compute: word counts,
 * paragraphs, reading times and web addresses. Text built by one helper goes through the decoder,
 * and each broken variant differs from a good document in one place. Most tests loop over a table
 * and stream the case into the expectation, so one failure names its row and the loop goes on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/topics/TopicRecords.h"
#include "core/data/topics/TopicStore.h"

using namespace palomir::trainer;
using namespace palomir::trainer::data;

namespace {

// Returns one bare object, so callers add the array brackets. An empty replaceQuestion selects the
// built-in question, and extra is pasted in before the closing brace, so it has to bring its own
// leading comma.
std::string topicJson(const std::string& replaceQuestion = "", const std::string& extra = "") {
    const std::string question = replaceQuestion.empty()
                                     ? R"({"q":"Q?","options":["a","b","c","d"],"correctIndex":1,"explanation":"E"})"
                                     : replaceQuestion;
    return R"({"slug":"s","subjectId":"AIR_LAW","subject":"Luftrecht","person":"P","title":"T",)"
           R"("heroHeadline":"H","heroSub":"Sub","sections":[{"heading":"h","body":"b"}],)"
           R"("sampleQuestion":)" +
           question + R"(,"funnyQuote":"F")" + extra + "}";
}

// Works on its own copy and changes the first match. If from is absent, find gives npos and
// replace throws std::out_of_range, so a case cannot quietly run on unbroken text.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    return s.replace(s.find(from), from.size(), to);
}

TEST(TopicDecode, ReadsEveryFieldAndIgnoresUnknownKeys) {
    const auto topics = decodeTopics("[" + topicJson("", R"(,"extra":42)") + "]");
    ASSERT_EQ(topics.size(), 1u);
    const Topic& t = topics[0];
    EXPECT_EQ(t.slug, "s");
    EXPECT_EQ(t.subjectId, "AIR_LAW");
    EXPECT_EQ(t.sections, (std::vector<TopicSection>{{"h", "b"}}));
    EXPECT_EQ(t.sampleQuestion.options.size(), 4u);
    EXPECT_EQ(t.sampleQuestion.correctIndex, 1);
    EXPECT_EQ(t.funnyQuote, "F");
    // Encoding gives the file's form back.
    EXPECT_EQ(decodeTopics("[" + dumpJson(t.toJson()) + "]"), topics);
    // t came from text with an extra member and the other topic from text without it: equal hashes
    // show that the ignored key leaves no trace in the value.
    EXPECT_EQ(std::hash<Topic>{}(t), std::hash<Topic>{}(decodeTopics("[" + topicJson() + "]")[0]));

    // The index decoder does not judge content: an unknown subject id and an untrimmed title pass
    // through, and a null under an unknown key does no harm.
    const auto idx = decodeTopicIndex(R"([{"slug":"a","subjectId":"NOPE","title":" T ","x":null}])");
    EXPECT_EQ(idx, (std::vector<TopicIndexEntry>{{"a", "NOPE", " T "}}));  // texts as they stand
}

TEST(TopicDecode, OneBadElementFailsTheWholeFile) {
    const std::string good = topicJson();
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"not JSON", "[{"},
        {"top level object", good},
        {"correctIndex 1.5", "[" + good + "," +
                                 topicJson(R"({"q":"Q","options":["a"],"correctIndex":1.5,"explanation":"E"})") + "]"},
        {"correctIndex in a string",
         "[" + topicJson(R"({"q":"Q","options":["a"],"correctIndex":"1","explanation":"E"})") + "]"},
        {"option not a string", "[" + topicJson(R"({"q":"Q","options":["a",2],"correctIndex":0,"explanation":"E"})") + "]"},
        {"null member", "[" + topicJson(R"({"q":null,"options":[],"correctIndex":0,"explanation":"E"})") + "]"},
        {"missing funnyQuote", R"([{"slug":"s","subjectId":"A","subject":"x","person":"p","title":"t",)"
                               R"("heroHeadline":"h","heroSub":"s","sections":[],)"
                               R"("sampleQuestion":{"q":"Q","options":[],"correctIndex":0,"explanation":"E"}}])"},
        {"key of another case", "[" + replaced(good, R"("slug")", R"("Slug")") + "]"},
        {"section without body", "[" + replaced(good, R"(,"body":"b")", "") + "]"},
    };
    // In the 1.5 case a good element comes first, so the throw also proves that no partial list is
    // returned.
    for (const auto& c : cases) EXPECT_THROW(decodeTopics(c.text), JsonError) << c.name;
    // Index entries are held to the same rules: a missing title or an object at the top level
    // throws.
    EXPECT_THROW(decodeTopicIndex(R"([{"slug":"a","subjectId":"AIR_LAW"}])"), JsonError);
    EXPECT_THROW(decodeTopicIndex(R"({"slug":"a"})"), JsonError);
}

TEST(TopicText, ReadingMinutes) {
    // Joins n times "w" with sep, so words(3) is "w w w" and words(0) is empty.
    auto words = [](int n, const std::string& sep = " ") {
        std::string s;
        for (int i = 0; i < n; ++i) s += (i ? sep : "") + std::string("w");
        return s;
    };
    // 200 words make a minute, rounded up and never below 1: 200 give 1, 201 give 2, 601 give 4.
    struct Case {
        const char* name;
        std::string heroSub;
        std::vector<std::string> bodies;
        std::int64_t minutes;
    } cases[] = {
        {"no words", "", {}, 1},
        {"200 words", words(100), {words(100)}, 1},
        {"201 words", words(100), {words(100), "x"}, 2},
        {"600 words over sections", words(200), {words(200, "\n"), words(200)}, 3},
        {"601 words", words(200), {words(200, "\n"), words(201)}, 4},
    };
    for (const auto& c : cases) {
        Topic t;
        t.heroSub = c.heroSub;
        // The heading has three words. Were it counted, the 200 word case would come to 203 and
        // show 2 minutes.
        for (const auto& b : c.bodies) t.sections.push_back({"Heading not counted", b});
        t.title = words(900);
        EXPECT_EQ(t.readingMinutes(), c.minutes) << c.name;
    }
    // Spaces and bare line feeds part words, and runs of them count once. A tab, a CR LF pair and
    // a no-break space do not part them.
    struct Count {
        std::string text;
        std::size_t words;
    } counts[] = {
        {"a\tb", 1},       {"a\n\nb", 2},        {"a\r\nb", 1},          {"  a  b  ", 2},
        {"Höhe über Grund", 3}, {"Höhe\r\nüber", 1}, {"Föhn\nWind", 2}, {"a\u00A0b", 1},
    };
    for (const auto& c : counts) EXPECT_EQ(topicWordCount(c.text), c.words) << c.text;
}

TEST(TopicText, Paragraphs) {
    // Text is split at two adjacent line feeds, parts are trimmed, no-break spaces included, and
    // empty parts are dropped. CR LF CR LF holds no two adjacent line feeds, so it stays one
    // paragraph.
    struct Case {
        std::string body;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"A\n\nB", {"A", "B"}},
        {"A\n\n\n\nB", {"A", "B"}},
        {"A\nB", {"A\nB"}},
        {" \n \t\n\n  \r\n", {}},
        {"A\r\n\r\nB", {"A\r\n\r\nB"}},
        {"  Erster Absatz. \n\n\u00A0Zweiter\u00A0", {"Erster Absatz.", "Zweiter"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ((TopicSection{"h", c.body}.paragraphs()), c.paragraphs) << c.body;
}

TEST(TopicText, ReadingTime) {
    // With %d present, {n} is left as it stands; otherwise each {n} is filled in. A text with
    // neither gets the number and a space in front.
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"{n} Min.", "3 Min."},
        {"{n}/{n}", "3/3"},
        {"%d min", "3 min"},
        {"%d und {n}", "3 und {n}"},
        {"min read", "3 min read"},
    };
    for (const auto& c : cases) EXPECT_EQ(topic_format::readingTimeFrom(c.text, 3), c.shown) << c.text;
    EXPECT_EQ(topic_format::readingTime("DE", 5), "5 Min. Lesezeit");
    EXPECT_EQ(topic_format::readingTime("EN", 5), "5 min read");
}

TEST(TopicAddresses, HeroAndWebPage) {
    EXPECT_EQ(topicHeroUrl("https://www.brevanto.example", "qnh-qfe"),
              "https://www.brevanto.example/themen/img/qnh-qfe-topic.webp");
    EXPECT_EQ(topicWebUrl("https://www.brevanto.example/", "qnh-qfe"), "https://www.brevanto.example/themen/qnh-qfe/");
    // The slug is one path segment, whatever it holds.
    EXPECT_EQ(topicHeroUrl("https://a.example", "../x?y#z äö"),
              "https://a.example/themen/img/..%2Fx%3Fy%23z%20%C3%A4%C3%B6-topic.webp");
    // A slug of just two dots is escaped, while the same dots inside the longer picture name above
    // stay.
    EXPECT_EQ(topicWebUrl("https://a.example", ".."), "https://a.example/themen/%2E%2E/");
    // A base needs http or https and a plain host. No scheme, an empty host, a space or a user
    // part gives no address at all.
    for (const char* bad : {"", "www.brevanto.example", "ftp://a.example", "https://", "https://a b.example",
                            "https://user@a.example", "javascript:alert(1)"}) {
        EXPECT_FALSE(topicHeroUrl(bad, "s")) << bad;
        EXPECT_FALSE(topicWebUrl(bad, "s")) << bad;
    }
}

}  // namespace
