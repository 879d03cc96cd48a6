/*
 * Tests how a round is built from stored questions, recorded answers and a seeded random source.
 * The TEST_P cases run twice, with f.keys passed to the use case and without it, so one set of
 * expectations holds for both ways of reading. A case fills the fixture first and starts the round
 * afterwards, then compares ids as sets wherever the shuffle leaves the order open. The
 * StartRoundReads tests set the two ways against each other, on whole rounds drawn with equal
 * seeds and on the lists of recent mistakes.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/domain/Errors.h"
#include "core/usecase/StartRoundUseCase.h"
#include "tests/core/usecase/Fixture.h"

using namespace palomir::trainer;
using namespace palomir::trainer::usecasetest;
using domain::RoundConfig;
using domain::RoundMode;
using domain::RoundState;
using usecase::StartRoundUseCase;

namespace {

// In order: the starting time, the most questions a round may have, the lives and the mode. Pools
// in these tests are often under 8, so that the whole pool ends up in the round.
const RoundConfig kConfig{30, 8, 3, RoundMode::LEARN};
const char* const kEmpty = "Question pool is empty — did the seed run?";

// Every case runs over the repository reads and over the light reads.
class StartRound : public ::testing::TestWithParam<bool> {
protected:
    // Members are initialised in the order they are declared, so the fixture and the random source
    // must stand before the use case that takes them.
    Fixture f;
    std::shared_ptr<SeededRandomSource> random = std::make_shared<SeededRandomSource>(7);
    // googletest sets the parameter before it constructs the test object, so GetParam() can be
    // used in this initialiser. A null last argument leaves the use case on the repository reads.
    StartRoundUseCase useCase{f.questions, f.state, random, GetParam() ? f.keys : nullptr};

    // For rounds that should succeed; cases expecting an error hand the result of invoke to
    // failureOf themselves.
    RoundState start(std::optional<Subject> s, std::optional<std::string> license, RoundConfig c = kConfig) {
        return useCase.invoke(s, c, std::move(license)).get();
    }
};

// The set drops order and repeats, so tests that care about either look at questions or
// totalQuestions() directly.
std::set<std::string> idsOf(const RoundState& r) {
    std::set<std::string> ids;
    for (auto& q : r.questions) ids.insert(q.id());
    return ids;
}

// Ids run from prefix0 to prefix(n-1), and tests rely on that numbering to tell which questions
// were drawn.
std::vector<Question> numbered(const std::string& prefix, int n, Subject s, std::vector<std::string> lic = {}) {
    std::vector<Question> out;
    for (int i = 0; i < n; ++i) out.push_back(question(prefix + std::to_string(i), s, lic));
    return out;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Reads, StartRound, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Light" : "Repository"; });

// Nothing is stored, so widening the pool cannot help either: the plain start and the one with
// subject and licence end in the same error.
TEST_P(StartRound, EmptyCatalogueFails) {
    EXPECT_EQ(failureOf<domain::ArgumentError>(useCase.invoke(std::nullopt, kConfig, std::nullopt)), kEmpty);
    EXPECT_EQ(failureOf<domain::ArgumentError>(useCase.invoke(Subject::AIR_LAW, kConfig, "PPL_A")), kEmpty);
}

TEST_P(StartRound, FirstStateCopiesConfigAndStock) {
    f.store(numbered("m", 10, Subject::METEOROLOGY));
    auto s = f.stored();
    // Three different amounts, so that a mix-up of two fields would show in roundPowerUps; the
    // zero must be carried over as it is.
    s.freeze = 3;
    s.fifty = 0;
    s.doubleXp = 5;
    f.setStored(s);
    auto r = start(Subject::METEOROLOGY, std::nullopt, RoundConfig{20, 8, 2, RoundMode::EXAM});
    EXPECT_EQ(r.subject, Subject::METEOROLOGY);
    EXPECT_EQ(r.totalQuestions(), 8);
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.lives, 2);
    EXPECT_EQ(r.timeLeft, 20.0f);
    EXPECT_EQ(r.timeTotal, 20.0f);
    EXPECT_EQ(r.status, domain::RoundStatus::ACTIVE);
    EXPECT_EQ(r.mode, RoundMode::EXAM);
    EXPECT_EQ(r.roundPowerUps, (domain::PowerUps{3, 0, 5}));
    EXPECT_TRUE(r.answerLog.empty());
    EXPECT_TRUE(r.eliminated.empty());
    EXPECT_FALSE(r.pickedIndex);
    EXPECT_FALSE(r.mascotMessage);
    EXPECT_EQ(r.correct + r.streak + r.bestStreak + r.flightSecondsGained + r.gemsGained, 0);
    // Full questions, texts included.
    EXPECT_EQ(r.questions[0].translations().size(), 2u);
}

// One matching question is too few for a round, so the pool widens to all that carry the licence:
// "law" and nav0 to nav4. These six fit under the limit of 8, so all appear, while "glider" has
// only SPL and stays out.
TEST_P(StartRound, SubjectWithOneQuestionFallsBackToTheLicencesWholeCatalogue) {
    std::vector<Question> qs{question("law", Subject::AIR_LAW, {"PPL_A"})};
    for (auto& q : numbered("nav", 5, Subject::NAVIGATION, {"PPL_A"})) qs.push_back(q);
    qs.push_back(question("glider", Subject::NAVIGATION, {"SPL"}));
    f.store(qs);
    auto r = start(Subject::AIR_LAW, "PPL_A");
    // The round keeps the subject asked for, although five of its six questions come from another
    // one.
    EXPECT_EQ(r.subject, Subject::AIR_LAW);
    EXPECT_EQ(idsOf(r), (std::set<std::string>{"law", "nav0", "nav1", "nav2", "nav3", "nav4"}));
}

// "r" is left out although it also lists SPL: a single radio licence bars a question from this
// pool. "c", with no licence at all, belongs to it.
TEST_P(StartRound, LicenceFilterFallsBackToQuestionsWithoutRadioLicence) {
    f.store({question("a", Subject::AIR_LAW, {"PPL_A"}), question("b", Subject::AIR_LAW, {"SPL"}),
             question("c", Subject::AIR_LAW, {}), question("r", Subject::AIR_LAW, {"SPL", "BZF_I"})});
    // Only "a" carries PPL_A: the pool becomes every question free of radio licences.
    EXPECT_EQ(idsOf(start(Subject::AIR_LAW, "PPL_A")), (std::set<std::string>{"a", "b", "c"}));
}

// For a radio licence one question is enough, and "x", which has no licence, is not added. With no
// match the start fails instead of widening the pool.
TEST_P(StartRound, RadioLicenceKeepsItsSmallPool) {
    f.store({question("900001", Subject::COMMUNICATION, {"BZF_I"}), question("x", Subject::COMMUNICATION, {})});
    EXPECT_EQ(idsOf(start(Subject::COMMUNICATION, "BZF_I")), (std::set<std::string>{"900001"}));
    EXPECT_EQ(failureOf<domain::ArgumentError>(useCase.invoke(Subject::COMMUNICATION, kConfig, "AZF")), kEmpty);
    // A radio licence with another subject: no fallback to the whole catalogue.
    EXPECT_EQ(failureOf<domain::ArgumentError>(useCase.invoke(Subject::METEOROLOGY, kConfig, "BZF_I")), kEmpty);
}

TEST_P(StartRound, RoundLengthCutsThePool) {
    f.store(numbered("q", 5, Subject::NAVIGATION));
    EXPECT_EQ(start(Subject::NAVIGATION, std::nullopt).totalQuestions(), 5);
    // A length of zero is not an error, unlike an empty pool: the round has no questions and is
    // finished from the start.
    auto none = start(Subject::NAVIGATION, std::nullopt, RoundConfig{30, 0, 3, RoundMode::LEARN});
    EXPECT_EQ(none.totalQuestions(), 0);
    EXPECT_TRUE(none.isFinished());
}

TEST_P(StartRound, RecentMistakesComeFirst) {
    f.store(numbered("q", 30, Subject::METEOROLOGY));
    // q0..q2 wrong last; q3 wrong then right; q4 answered right only.
    f.answer("q3", false);
    for (auto id : {"q0", "q1", "q2"}) f.answer(id, false);
    f.answer("q3", true);
    f.answer("q4", true);
    // The runs share one random source and so draw different numbers, yet the three mistakes must
    // lead each time. q3 is not among them because its latest answer was right.
    for (int run = 0; run < 5; ++run) {
        auto r = start(Subject::METEOROLOGY, std::nullopt);
        ASSERT_EQ(r.totalQuestions(), 8);
        std::set<std::string> head{r.questions[0].id(), r.questions[1].id(), r.questions[2].id()};
        EXPECT_EQ(head, (std::set<std::string>{"q0", "q1", "q2"}));
    }
}

// Twelve mistakes are more than the eight places, so no other question may get in.
TEST_P(StartRound, ManyMistakesFillTheWholeRound) {
    f.store(numbered("q", 30, Subject::METEOROLOGY));
    std::set<std::string> wrong;
    for (int i = 0; i < 12; ++i) {
        f.answer("q" + std::to_string(i), false);
        wrong.insert("q" + std::to_string(i));
    }
    // idsOf returns a set of its own, which the loop keeps alive; the round it was read from is
    // already gone.
    for (auto& id : idsOf(start(Subject::METEOROLOGY, std::nullopt))) EXPECT_TRUE(wrong.count(id)) << id;
}

TEST_P(StartRound, OnlyTheTwentyNewestMistakesCount) {
    // Of 25 wrong answers, q0 to q24, the newest twenty are q5 to q24. A round of 20 has room for
    // exactly those, so an older mistake has little chance to stay unnoticed.
    f.store(numbered("q", 30, Subject::METEOROLOGY));
    for (int i = 0; i < 25; ++i) f.answer("q" + std::to_string(i), false);
    // q0..q4 are older than the newest twenty mistakes.
    auto r = start(Subject::METEOROLOGY, std::nullopt, RoundConfig{30, 20, 3, RoundMode::LEARN});
    for (auto& id : idsOf(r)) EXPECT_GE(std::stoi(id.substr(1)), 5) << id;
}

TEST_P(StartRound, MixedFlightDrawsFromEverySubject) {
    f.store({question("a", Subject::AIR_LAW), question("b", Subject::NAVIGATION), question("c", Subject::METEOROLOGY)});
    auto r = start(std::nullopt, std::nullopt);
    // Without a subject the round's own subject stays empty as well.
    EXPECT_FALSE(r.subject);
    EXPECT_EQ(idsOf(r), (std::set<std::string>{"a", "b", "c"}));
}

TEST_P(StartRound, RadioAreaRounds) {
    f.store({question("900001", Subject::COMMUNICATION, {"BZF_I"}), question("900025", Subject::COMMUNICATION, {"BZF_I"}),
             question("900002", Subject::COMMUNICATION, {"BZF_II"}), question("abc", Subject::COMMUNICATION, {"BZF_I"})});
    // The three BZF_I questions are made with the same subject and licence, so it is the id that
    // puts only 900001 into this area. Without an area all three are taken, "abc" included.
    auto basics = useCase.forRadioArea("basics", "BZF_I", kConfig).get();
    EXPECT_EQ(basics.subject, Subject::COMMUNICATION);
    EXPECT_EQ(idsOf(basics), (std::set<std::string>{"900001"}));
    EXPECT_EQ(idsOf(useCase.forRadioArea(std::nullopt, "BZF_I", kConfig).get()),
              (std::set<std::string>{"900001", "900025", "abc"}));
    EXPECT_EQ(failureOf<domain::ArgumentError>(useCase.forRadioArea("weather", "BZF_I", kConfig)),
              "Radio pool is empty — license=BZF_I area=weather");
    EXPECT_EQ(failureOf<domain::ArgumentError>(useCase.forRadioArea(std::nullopt, "AZF", kConfig)),
              "Radio pool is empty — license=AZF area=null");
}

TEST_P(StartRound, StoredRowWithUnknownSubjectFailsTheStart) {
    f.store(numbered("q", 3, Subject::NAVIGATION));
    // Plain SQL gets past the typed Subject, which cannot name this value. With three questions
    // for eight places, q1 is sure to be part of the round.
    f.t.exec("UPDATE QuestionEntity SET subjectId = 'ASTROLOGY' WHERE id = 'q1'");
    EXPECT_EQ(failureOf<domain::ArgumentError>(useCase.invoke(std::nullopt, kConfig, std::nullopt)),
              "Unknown subjectId in DB: ASTROLOGY");
}

TEST_P(StartRound, AnswerRecordedJustBeforeTheStartCounts) {
    f.store(numbered("q", 30, Subject::METEOROLOGY));
    f.state->recordAnswer("q17", false);  // not awaited
    auto r = start(Subject::METEOROLOGY, std::nullopt);
    EXPECT_EQ(r.questions[0].id(), "q17");
}

// The light reads must pick exactly the questions the repository reads pick.
TEST(StartRoundReads, LightAndRepositoryReadsBuildTheSameRound) {
    Fixture f;
    std::vector<Question> qs;
    const std::vector<std::vector<std::string>> lic{{"PPL_A"}, {"PPL_A", "SPL"}, {}, {"SPL"}, {"BZF_I"}};
    // The cycles of 9, 5 and 4 share no factor, so all 180 combinations occur within 200
    // questions. Each pair of subject and licence comes up at least four times, so even BZF_I with
    // NAVIGATION, which has no fallback, finds questions.
    for (int i = 0; i < 200; ++i)
        qs.push_back(question(std::to_string(900001 + i), domain::subjectEntries()[i % 9], lic[i % 5], i % 4));
    qs.push_back(qs[3]);  // a repeated id
    f.store(qs);
    // 37 and 200 share no factor, so the 120 answers hit 120 different questions in scattered
    // order. Every third is right, which leaves 80 mistakes.
    for (int i = 0; i < 120; ++i) f.answer(std::to_string(900001 + (i * 37) % 200), i % 3 == 0);
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        // Two sources with one seed: both use cases must also draw equally often, or the later
        // comparisons in this pass would drift apart.
        auto a = std::make_shared<SeededRandomSource>(seed);
        auto b = std::make_shared<SeededRandomSource>(seed);
        StartRoundUseCase repo{f.questions, f.state, a};
        StartRoundUseCase light{f.questions, f.state, b, f.keys};
        // BZF_I: a radio licence outside its subject; NONE: no match, so the fallback pool.
        for (std::optional<std::string> license :
             {std::optional<std::string>{}, std::optional<std::string>{"PPL_A"}, std::optional<std::string>{"SPL"},
              std::optional<std::string>{"BZF_I"}, std::optional<std::string>{"NONE"}}) {
            EXPECT_EQ(repo.invoke(std::nullopt, kConfig, license).get(),
                      light.invoke(std::nullopt, kConfig, license).get());
            EXPECT_EQ(repo.invoke(Subject::NAVIGATION, kConfig, license).get(),
                      light.invoke(Subject::NAVIGATION, kConfig, license).get());
        }
        EXPECT_EQ(repo.forRadioArea(std::nullopt, "BZF_I", kConfig).get(),
                  light.forRadioArea(std::nullopt, "BZF_I", kConfig).get());
    }
    // With 80 mistakes, a limit of 20 cuts the list and 500 takes all of it.
    EXPECT_EQ(f.keys->recentIncorrectIds(20), f.state->recentIncorrectIds(20).get());
    EXPECT_EQ(f.keys->recentIncorrectIds(500), f.state->recentIncorrectIds(500).get());
}

// The backward walk reads the history a page at a time, the pages growing:
// mistakes that lie far back, behind many right answers and repeats, are
// found as the repository's query finds them.
TEST(StartRoundReads, MistakesFarBackInTheHistoryAreFoundAsTheRepositoryFindsThem) {
    struct Case {
        const char* name;
        int answers;
        int wrongEvery;  // every n-th answer wrong
        int questions;   // answered round-robin
    };
    // In the second case the last answers to the 12 questions are numbers 588 to 599. Only 588 and
    // 595 are multiples of 7, so just q0 and q7 still count as mistakes.
    const std::vector<Case> cases = {
        {"a few wrong among many right", 700, 23, 400},
        {"repeats hide older mistakes", 600, 7, 12},
        {"every answer wrong", 90, 1, 90},
        {"none wrong", 300, 0, 50},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.store(numbered("q", c.questions, Subject::METEOROLOGY));
        // wrongEvery is tested before the modulo because i % 0 is undefined; 0 makes every answer
        // right.
        for (int i = 0; i < c.answers; ++i)
            f.answer("q" + std::to_string(i % c.questions), !(c.wrongEvery && i % c.wrongEvery == 0));
        // 500 exceeds the number of questions in each case, so the walk cannot stop early on a
        // full list.
        for (std::int32_t limit : {1, 20, 33, 500})
            EXPECT_EQ(f.keys->recentIncorrectIds(limit), f.state->recentIncorrectIds(limit).get())
                << c.name << " limit " << limit;
    }
}
