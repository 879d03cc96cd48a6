/*
 * Checks how ProfilFeedUseCase joins a pilot's own comments and the subject activity with locally
 * stored questions. FeedRig fills a test database, ScriptedCommunity supplies the backend rows,
 * and invoke(language, limit) yields one ProfilFeed holding comments, questions and subjects. The
 * recorded calls matter as much as the result: they show that the comments are fetched first, the
 * local lookup comes next and the activity is asked for last.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "core/data/community/ProfilFeedUseCase.h"
#include "tests/core/db/TestDb.h"

namespace palomir::trainer::usecase {
namespace {

using data::community::CommunityRepository;
using data::community::MyCommentRow;
using data::community::SubjectActivityRow;
using domain::Question;
using domain::Subject;

// Hands out fixed rows and records what the feed asked for.
class ScriptedCommunity final : public CommunityRepository {
public:
    // The base gets no client, which works because the two methods the feed calls are overridden
    // here; another repository method would run the base code without one.
    ScriptedCommunity(std::vector<MyCommentRow> comments, std::vector<SubjectActivityRow> activity)
        : CommunityRepository(nullptr), comments_(std::move(comments)), activity_(std::move(activity)) {}

    async::Future<std::vector<MyCommentRow>> listMyComments(std::int32_t limit) override {
        std::lock_guard lock(mutex);
        // The limit is recorded but not applied: the caller gets the full list even if it is
        // longer.
        calls.push_back("listMyComments(" + std::to_string(limit) + ")");
        return async::readyFuture(comments_);
    }
    // The task carries its own copy of the rows, so it needs neither this object nor the lock when
    // it runs.
    async::Future<std::vector<SubjectActivityRow>> subjectActivity() override {
        std::lock_guard lock(mutex);
        calls.push_back("subjectActivity");
        // Completes later, from the pool, as the real one does.
        return async::WorkerPool::shared().submit([rows = activity_] { return rows; });
    }

    std::mutex mutex;
    std::vector<std::string> calls;

private:
    std::vector<MyCommentRow> comments_;
    std::vector<SubjectActivityRow> activity_;
};

domain::Translations texts(std::vector<std::pair<std::string, std::string>> byLang) {
    domain::Translations t;
    for (auto& [lang, q] : byLang) t.put(lang, domain::QuestionText{q, {"a", "b", "c", "d"}});
    return t;
}

struct FeedRig {
    storetest::TestDb db;
    // Must stay below db: members are built in declaration order and this one uses db.database.
    std::shared_ptr<data::QuestionRepository> questions = std::make_shared<data::QuestionRepository>(db.database);

    FeedRig() {
        // A has German and English, B only English and C only French; the fallback test depends on
        // this spread. get() waits for the write, so a test starts with the questions stored.
        questions
            ->replaceAll({Question("A", Subject::AIR_LAW, 0, texts({{"DE", "Wer ist verantwortlich?"}, {"EN", "Who is responsible?"}})),
                          Question("B", Subject::METEOROLOGY, 1, texts({{"EN", "What is a front?"}})),
                          Question("C", Subject::NAVIGATION, 2, texts({{"FR", "Qu'est-ce qu'un mille ?"}}))})
            .get();
    }
};

TEST(ProfilFeed, NoCommunityGivesAnEmptyFeed) {
    FeedRig rig;
    ProfilFeedUseCase feed(nullptr, rig.questions);
    // Questions are stored here too, so the empty feed comes from the missing repository alone.
    EXPECT_EQ(feed.invoke("DE", 60).get(), ProfilFeed{});
}

TEST(ProfilFeed, CommentsQuestionsAndSubjects) {
    FeedRig rig;
    auto community = std::make_shared<ScriptedCommunity>(
        std::vector<MyCommentRow>{{"c4", "B", "newest", "t4"},
                                  {"c3", "A", "third", "t3"},
                                  {"c2", "Z", "not stored here", "t2"},
                                  {"c1", "A", "first", "t1"},
                                  {"c0", "A", "oldest", "t0"}},
        std::vector<SubjectActivityRow>{{"NAVIGATION", 4, 2, "t9"},
                                        {"GLIDING", 1, 1, std::nullopt},
                                        {"air_law", 1, 1, std::nullopt},
                                        {"AIR_LAW", 0, 0, std::nullopt}});
    ProfilFeedUseCase useCase(community, rig.questions);
    const ProfilFeed feed = useCase.invoke("EN", 60).get();

    const std::optional<std::string> a = "Who is responsible?", b = "What is a front?";
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments. Comment c2 belongs to a question that is not stored; it is kept, without text or
    // subject.
    EXPECT_EQ(feed.kommentare, (std::vector<FeedKommentar>{
                                   {"c4", "B", "newest", b, Subject::METEOROLOGY, "t4"},
                                   {"c3", "A", "third", a, Subject::AIR_LAW, "t3"},
                                   {"c2", "Z", "not stored here", std::nullopt, std::nullopt, "t2"},
                                   {"c1", "A", "first", a, Subject::AIR_LAW, "t1"},
                                   {"c0", "A", "oldest", a, Subject::AIR_LAW, "t0"},
                               }));
    // One entry per question, in the order the comments first name them: c4 brings B, c3 brings A
    // and c2 brings Z. A counts c3, c1 and c0, hence 3.
    EXPECT_EQ(feed.fragen, (std::vector<FeedFrage>{{"B", b, Subject::METEOROLOGY, 1},
                                                   {"A", a, Subject::AIR_LAW, 3},
                                                   {"Z", std::nullopt, std::nullopt, 1}}));
    // Four rows become two: GLIDING is not a known subject and "air_law" fails because the match
    // is case-sensitive. AIR_LAW stays although its counts are zero.
    EXPECT_EQ(feed.themen, (std::vector<FeedThema>{{Subject::NAVIGATION, 4, 2, "t9"}, {Subject::AIR_LAW, 0, 0, std::nullopt}}));
    EXPECT_EQ(community->calls, (std::vector<std::string>{"listMyComments(60)", "subjectActivity"}));
}

TEST(ProfilFeed, QuestionTextFallsBackFromTheLanguage) {
    FeedRig rig;
    struct Case {
        const char* sprache;
        const char* question;
        const char* expected;
    };
    // The requested language wins if present. Otherwise German comes before English (FR on A),
    // then English (DE on B), then whatever the question has (DE on C gives the French text).
    for (auto c : {Case{"EN", "A", "Who is responsible?"}, Case{"FR", "A", "Wer ist verantwortlich?"},
                   Case{"DE", "B", "What is a front?"}, Case{"DE", "C", "Qu'est-ce qu'un mille ?"}}) {
        auto community = std::make_shared<ScriptedCommunity>(std::vector<MyCommentRow>{{"c", c.question, "x", "t"}},
                                                             std::vector<SubjectActivityRow>{});
        auto feed = ProfilFeedUseCase(community, rig.questions).invoke(c.sprache, 5).get();
        ASSERT_EQ(feed.fragen.size(), 1u);
        EXPECT_EQ(feed.fragen[0].text, std::optional<std::string>(c.expected)) << c.sprache << " " << c.question;
        EXPECT_EQ(feed.kommentare[0].frageText, feed.fragen[0].text);
    }
}

TEST(ProfilFeed, ALocalLookupFailureEndsTheCall) {
    FeedRig rig;
    rig.db.exec("DROP TABLE QuestionEntity");
    auto community = std::make_shared<ScriptedCommunity>(std::vector<MyCommentRow>{{"c", "A", "x", "t"}},
                                                         std::vector<SubjectActivityRow>{});
    EXPECT_ANY_THROW(ProfilFeedUseCase(community, rig.questions).invoke("DE", 60).get());
    // The activity was not requested, so the failed lookup stopped the call between the two
    // backend requests instead of giving a feed without texts.
    EXPECT_EQ(community->calls, (std::vector<std::string>{"listMyComments(60)"}));
}

TEST(ProfilFeed, RecordsHaveTextFormsAndHashes) {
    EXPECT_EQ((FeedFrage{"A", std::nullopt, Subject::AIR_LAW, 2}).toString(),
              "FeedFrage(questionId=A, text=null, fach=AIR_LAW, meineKommentare=2)");
    EXPECT_EQ((FeedThema{Subject::NAVIGATION, 1, 2, std::nullopt}).toString(),
              "FeedThema(fach=NAVIGATION, kommentare=1, piloten=2, letzteAktivitaet=null)");
    EXPECT_EQ(std::hash<FeedFrage>{}(FeedFrage{"A"}), std::hash<FeedFrage>{}(FeedFrage{"A"}));
    // Unequal values may in general share a hash; this only shows that the questions take part in
    // it.
    EXPECT_NE(std::hash<ProfilFeed>{}(ProfilFeed{{}, {FeedFrage{"A"}}, {}}), std::hash<ProfilFeed>{}(ProfilFeed{}));
}

}  // namespace
}  // namespace palomir::trainer::usecase
