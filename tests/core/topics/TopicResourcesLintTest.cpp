// The shipped topic files: they decode, agree with each other and have their
// pictures; text files with LF line ends only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "core/data/topics/TopicRecords.h"
#include "core/domain/Subject.h"

using namespace palomir::trainer;
using namespace palomir::trainer::data;

namespace {

// The tests read the source tree through a path that the build has to define as a macro.
const std::filesystem::path kResources = std::filesystem::path(BREVANTO_SOURCE_DIR) / "resources";

// Binary mode keeps carriage returns as they are, which the line end test depends on. A file that
// cannot be opened gives an empty string, not an error.
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TopicResources : public ::testing::Test {
protected:
    // Runs anew before each test. A fatal failure here makes GoogleTest skip the test body, so the
    // tests may rely on both lists being decoded.
    void SetUp() override {
        indexText_ = read(kResources / "topics-index.json");
        topicsText_ = read(kResources / "topics.json");
        ASSERT_NO_THROW(index_ = decodeTopicIndex(indexText_));
        ASSERT_NO_THROW(topics_ = decodeTopics(topicsText_));
    }
    std::string indexText_, topicsText_;
    std::vector<TopicIndexEntry> index_;
    std::vector<Topic> topics_;
};

TEST_F(TopicResources, IndexAndArticlesAgree) {
    // Fatal, because the loop uses one position for both lists and would run past the end of the
    // shorter one. It also means that the two files must keep the same order.
    ASSERT_EQ(index_.size(), topics_.size());
    std::set<std::string> slugs;
    for (std::size_t i = 0; i < index_.size(); ++i) {
        const auto& e = index_[i];
        const auto& t = topics_[i];
        // insert reports false in second when the slug is already in the set.
        EXPECT_TRUE(slugs.insert(e.slug).second) << "slug twice: " << e.slug;
        EXPECT_EQ(e.slug, t.slug);
        EXPECT_EQ(e.subjectId, t.subjectId) << e.slug;
        EXPECT_EQ(e.title, t.title) << e.slug;
        EXPECT_TRUE(domain::subjectFromStorageId(e.subjectId)) << e.slug << ": " << e.subjectId;
        EXPECT_EQ(t.subject, std::string(domain::displayName(*domain::subjectFromStorageId(t.subjectId)))) << e.slug;
        // Slugs are file names and path segments.
        EXPECT_EQ(e.slug.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos) << e.slug;
    }
}

TEST_F(TopicResources, EveryArticleIsComplete) {
    for (const auto& t : topics_) {
        EXPECT_GE(t.sections.size(), 2u) << t.slug;
        EXPECT_LE(t.sections.size(), 5u) << t.slug;
        for (const auto& s : t.sections) {
            EXPECT_FALSE(s.heading.empty()) << t.slug;
            EXPECT_FALSE(s.paragraphs().empty()) << t.slug << ": " << s.heading;
        }
        const auto& q = t.sampleQuestion;
        EXPECT_EQ(q.options.size(), 4u) << t.slug;
        EXPECT_GE(q.correctIndex, 0) << t.slug;
        // Together with the four options above this keeps the index within 0 to 3.
        EXPECT_LT(q.correctIndex, std::int64_t(q.options.size())) << t.slug;
        // A set drops repeats, so the sizes differ as soon as two options have the same text.
        EXPECT_EQ(std::set<std::string>(q.options.begin(), q.options.end()).size(), q.options.size()) << t.slug;
        for (const std::string* text : {&t.title, &t.heroHeadline, &t.heroSub, &t.person, &q.q, &q.explanation, &t.funnyQuote})
            EXPECT_FALSE(text->empty()) << t.slug;
    }
}

// Thumbnails are named after the slug, subject pictures after the subject's storage id, so
// renaming either means renaming its file.
TEST_F(TopicResources, EverySubjectHasArticlesAndEveryPictureExists) {
    std::map<std::string, int> perSubject;
    for (const auto& e : index_) {
        ++perSubject[e.subjectId];
        EXPECT_TRUE(std::filesystem::is_regular_file(kResources / "TopicThumbs" / (e.slug + ".webp"))) << e.slug;
    }
    for (auto s : domain::subjectEntries()) {
        const std::string id(domain::storageId(s));
        // operator[] adds a missing id with count 0, so a subject without articles fails here
        // under its own name.
        EXPECT_GE(perSubject[id], 1) << id;
        EXPECT_TRUE(std::filesystem::is_regular_file(kResources / "SubjectArt" / (id + ".webp"))) << id;
    }
}

TEST_F(TopicResources, LineFeedsOnly) {
    EXPECT_EQ(indexText_.find('\r'), std::string::npos);
    EXPECT_EQ(topicsText_.find('\r'), std::string::npos);
    // The search in the raw text finds real CR bytes. One written as an escape in the JSON shows
    // up only after decoding, so the bodies are searched too.
    for (const auto& t : topics_)
        for (const auto& s : t.sections) EXPECT_EQ(s.body.find('\r'), std::string::npos) << t.slug;
}

TEST_F(TopicResources, TheReaderIsAddressedAsDuThroughout) {
    // The app says "du"; an article that says "Sie" to the student reads as
    // from another book. "Sie" as "she", "it" or "they" stays.
    static const std::regex formal(
        R"((\b(Ihnen|Ihr|Ihre|Ihren|Ihrem|Ihrer|Ihres)\b)|(\b[a-zäöüß]+en Sie\b)|(\bSie (sind|haben|[a-zäöüß]+en)\b))");
    // ADD_FAILURE does not end the test, so one run lists all the matches.
    for (std::sregex_iterator m(topicsText_.begin(), topicsText_.end(), formal), end; m != end; ++m) {
        // The excerpt starts 40 bytes before the match, but not before the text: a match at 10
        // starts at 0. Signed arithmetic keeps 10 - 40 from wrapping round, and substr stops by
        // itself at the end.
        const auto at = static_cast<std::size_t>(std::max<long>(0, m->position() - 40));
        ADD_FAILURE() << "formal address: \"" << topicsText_.substr(at, 100) << "\"";
    }
    // A sentence that starts with "du" keeps its verbs in the du form: "Du
    // fliegst Kurs Ost und beschleunigen." slipped into the plural.
    static const std::regex slip(R"(\bDu [a-zäöüß]+st\b[^.?!"]*\bund [a-zäöüß]+en[.?!])");
    // The pattern cannot cross a full stop, question mark, exclamation mark or quote, so both
    // verbs come from one sentence of one JSON string.
    for (std::sregex_iterator m(topicsText_.begin(), topicsText_.end(), slip), end; m != end; ++m)
        ADD_FAILURE() << "verb out of the du form: \"" << m->str() << "\"";
}

}  // namespace
