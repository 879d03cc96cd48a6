/*
 * Checks the two use cases that change a round and the stored progress together: using a power-up
 * and ending the round. Each test puts a known state in the fixture's store, passes a hand-built
 * round to the use case, waits on the returned future and compares both the result and what was
 * stored. The power-up tests keep apart the count carried by the round and the larger stored
 * stock. The end-of-round tests run on a fixed day, so flight time per day does not depend on the
 * real clock.
 */
#include <gtest/gtest.h>

#include "core/domain/Errors.h"
#include "core/usecase/EndRoundUseCase.h"
#include "core/usecase/UsePowerUpUseCase.h"
#include "tests/core/usecase/Fixture.h"

using namespace palomir::trainer;
using namespace palomir::trainer::usecasetest;
using namespace std::chrono;
using domain::GameState;
using domain::PowerUpKind;
using domain::PowerUps;
using domain::RoundMode;
using domain::RoundState;
using domain::SubjectStats;
using usecase::EndRoundUseCase;
using usecase::UsePowerUpUseCase;

namespace {

// Builds a two-question round, where correctIndex applies to the first question only. In the
// braces that callers pass for the stock, the second value is fifty and the third doubleXp.
RoundState learnRound(PowerUps stock, std::int32_t correctIndex = 2) {
    RoundState r;
    r.questions = {question("1", Subject::AIR_LAW, {}, correctIndex), question("2", Subject::AIR_LAW)};
    r.lives = 3;
    r.roundPowerUps = stock;
    r.mode = RoundMode::LEARN;
    return r;
}

struct PowerUpFixture : Fixture {
    // The base fixture is already built when this body runs, so the store can be used. A stock of
    // 4 exceeds the round counts used below, which shows which of the two numbers limits a use.
    PowerUpFixture() {
        auto s = stored();
        s.fifty = 4;
        s.doubleXp = 4;
        s.freeze = 4;
        setStored(s);
    }
    // The fixed seed makes the choice of removed options the same on each run.
    UsePowerUpUseCase useCase{state, std::make_shared<SeededRandomSource>(3)};
};

}  // namespace

TEST(UsePowerUp, FiftyRemovesTwoWrongOptionsAndLowersBothCounts) {
    // Each position of the right answer is tried, since the two removed options must avoid it
    // wherever it stands.
    for (std::int32_t correct = 0; correct < 4; ++correct) {
        PowerUpFixture f;
        auto r = f.useCase.invoke(learnRound({0, 1, 0}, correct), PowerUpKind::FIFTY).get();
        EXPECT_EQ(r.eliminated.size(), 2u);
        EXPECT_FALSE(r.eliminated.count(correct));
        for (auto i : r.eliminated) EXPECT_TRUE(i >= 0 && i <= 3);
        EXPECT_EQ(r.roundPowerUps.fifty, 0);
        EXPECT_EQ(r.mascotMessage, "mascot.fifty");
        EXPECT_EQ(f.stored().fifty, 3);
        // A second use on the same question changes nothing.
        auto again = learnRound({0, 1, 0}, correct);
        // This round still has one fifty left, so the refusal comes from the options already
        // removed and not from an empty count.
        again.eliminated = r.eliminated;
        EXPECT_EQ(f.useCase.invoke(again, PowerUpKind::FIFTY).get(), again);
        EXPECT_EQ(f.stored().fifty, 3);
    }
}

TEST(UsePowerUp, DoubleXpArmsOncePerRound) {
    PowerUpFixture f;
    auto r = f.useCase.invoke(learnRound({0, 0, 2}), PowerUpKind::DOUBLE_XP).get();
    EXPECT_TRUE(r.doubleXpArmed);
    EXPECT_EQ(r.roundPowerUps.doubleXp, 1);
    EXPECT_EQ(r.mascotMessage, "mascot.doubleXp");
    // The round goes back in with one piece left and is returned as it was, because it is already
    // armed. The stored stock therefore drops from 4 to 3 once and stays there.
    EXPECT_EQ(f.useCase.invoke(r, PowerUpKind::DOUBLE_XP).get(), r);
    EXPECT_EQ(f.stored().doubleXp, 3);
}

TEST(UsePowerUp, UnusableCasesReturnTheRoundAndStoreNothing) {
    PowerUpFixture f;
    auto exam = learnRound({1, 1, 1});
    exam.mode = RoundMode::EXAM;
    auto over = learnRound({1, 1, 1});
    // The round has questions 0 and 1, so index 2 stands past the end and there is no current
    // question to act on.
    over.index = 2;
    const std::vector<std::pair<RoundState, PowerUpKind>> cases{
        {exam, PowerUpKind::FIFTY},          {exam, PowerUpKind::DOUBLE_XP},
        {learnRound({1, 1, 1}), PowerUpKind::FREEZE},
        {learnRound({1, 0, 1}), PowerUpKind::FIFTY},  // none left in the round, stock larger
        {learnRound({1, 1, 0}), PowerUpKind::DOUBLE_XP},
        {over, PowerUpKind::FIFTY},
    };
    // Comparing whole rounds also catches a changed mascot message or a lowered count, not just a
    // wrongly applied effect.
    for (const auto& [round, kind] : cases) EXPECT_EQ(f.useCase.invoke(round, kind).get(), round);
    EXPECT_EQ(f.stored().powerUps(), (PowerUps{4, 4, 4}));
}

TEST(UsePowerUp, RoundCountRulesWhenTheStockIsEmpty) {
    PowerUpFixture f;
    auto s = f.stored();
    s.doubleXp = 0;
    f.setStored(s);
    // The round's own count of 1 permits the use although the stored stock is 0, and the stock
    // must then stay at 0 instead of going negative.
    EXPECT_TRUE(f.useCase.invoke(learnRound({0, 0, 1}), PowerUpKind::DOUBLE_XP).get().doubleXpArmed);
    EXPECT_EQ(f.stored().doubleXp, 0);
}

TEST(UsePowerUp, FailedSaveFailsTheUse) {
    PowerUpFixture f;
    f.t.exec("DROP TABLE GameStateEntity");
    // The call stands outside the assertion on purpose: the storage error has to arrive through
    // the future, not be thrown by invoke itself.
    auto done = f.useCase.invoke(learnRound({0, 1, 0}), PowerUpKind::FIFTY);
    EXPECT_ANY_THROW(done.get());
}

namespace {

const year_month_day kToday = year{2025} / March / 7;

// The day comes from a function handed to the use case, so tests can place the last played day
// before or on a known date.
struct EndFixture : Fixture {
    EndRoundUseCase useCase{state, domain::CheckBadgesUseCase{}, domain::TouchDailyStreakUseCase{},
                            [] { return kToday; }};
};

// The log may be shorter than the question list, which stands for a round left early. The correct
// count is taken from the log so that the two cannot disagree.
RoundState played(Subject s, int questions, std::vector<bool> log, RoundMode mode = RoundMode::LEARN) {
    RoundState r;
    r.subject = s;
    for (int i = 0; i < questions; ++i) r.questions.push_back(question(std::to_string(i), s));
    r.answerLog = log;
    r.correct = static_cast<std::int32_t>(std::count(log.begin(), log.end(), true));
    r.mode = mode;
    return r;
}

}  // namespace

TEST(EndRound, LearnRoundAddsTotalsAndSubjectCounts) {
    EndFixture f;
    auto s = f.stored();
    // Having already played today keeps todayXp from restarting, so the 180 seconds add 3 minutes
    // to both sums: 10 becomes 13 and 100 becomes 103.
    s.lastPlayedDay = kToday;
    s.todayXp = 10;
    s.totalXp = 100;
    s.bestStreak = 9;
    s.gems = 1;
    f.setStored(s);
    auto r = played(Subject::METEOROLOGY, 8, {true, true, false, true, true, false, true, true});
    r.flightSecondsGained = 180;
    r.gemsGained = 6;
    r.bestStreak = 4;
    r.lives = 1;
    auto result = f.useCase.invoke(r).get();
    auto after = f.stored();
    EXPECT_EQ(after.totalXp, 103);
    EXPECT_EQ(after.todayXp, 13);
    EXPECT_EQ(after.totalAnswered, 8);
    EXPECT_EQ(after.totalCorrect, 6);
    EXPECT_EQ(after.gems, 7);
    // The best streak is a maximum, not a sum: the round's 4 does not replace the stored 9.
    EXPECT_EQ(after.bestStreak, 9);
    EXPECT_EQ(after.perSubject.getOr(Subject::METEOROLOGY, {}), (SubjectStats{8, 6}));
    EXPECT_EQ(result.answered, 8);
    EXPECT_EQ(result.correct, 6);
    EXPECT_EQ(result.livesRemaining, 1);
    EXPECT_EQ(result.gemsGained, 6);
    EXPECT_EQ(result.flightSecondsGained, 180);
    // Six of eight would pass as an exam, but a learn round never reports a pass here.
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.mode, RoundMode::LEARN);
}

TEST(EndRound, FlightSecondsRoundToWholeMinutes) {
    // Half a minute rounds up: 30 seconds give 1 and 90 give 2, while 29 and 89 stay at the lower
    // minute. A new fixture for each pair starts the total at zero again.
    for (auto [seconds, minutes] : std::vector<std::pair<int, int>>{{0, 0}, {29, 0}, {30, 1}, {89, 1}, {90, 2}, {149, 2}}) {
        EndFixture f;
        auto r = played(Subject::NAVIGATION, 1, {true});
        r.flightSecondsGained = seconds;
        f.useCase.invoke(r).get();
        EXPECT_EQ(f.stored().totalXp, minutes) << seconds;
    }
}

TEST(EndRound, ExamPassMarkIsOverTheWholeRound) {
    struct Case {
        int questions;
        std::vector<bool> log;
        bool passed;
    };
    // The share is taken over all questions, not over those answered. One right answer of one
    // given is still 1 of 8 and fails, while six right with two left open is 6 of 8 and passes. A
    // round without questions must fail rather than divide by zero.
    const std::vector<Case> cases{
        {8, {true, true, true, true, true, true, false, false}, true},    // 75 %
        {8, {true, true, true, true, true, false, false, false}, false},  // 62 %
        {8, {}, false},
        {8, {true}, false},  // left after one correct answer
        {8, {true, true, true, true, true, true}, true},
        {0, {}, false},
    };
    for (const auto& c : cases) {
        EndFixture f;
        auto result = f.useCase.invoke(played(Subject::AIR_LAW, c.questions, c.log, RoundMode::EXAM)).get();
        EXPECT_EQ(result.passed, c.passed) << c.log.size();
    }
}

TEST(EndRound, MixedRoundCountsEachQuestionsOwnSubject) {
    EndFixture f;
    RoundState r;
    r.questions = {question("a", Subject::AIR_LAW), question("b", Subject::AIR_LAW), question("c", Subject::NAVIGATION),
                   question("d", Subject::METEOROLOGY)};
    // Three answers for four questions: the last one was not reached, so its subject must get no
    // entry at all, not even one with zero counts.
    r.answerLog = {true, false, true};
    r.correct = 2;
    auto result = f.useCase.invoke(r).get();
    auto after = f.stored();
    EXPECT_EQ(after.perSubject.getOr(Subject::AIR_LAW, {}), (SubjectStats{2, 1}));
    EXPECT_EQ(after.perSubject.getOr(Subject::NAVIGATION, {}), (SubjectStats{1, 1}));
    EXPECT_FALSE(after.perSubject.contains(Subject::METEOROLOGY));
    EXPECT_EQ(result.answered, 3);
    EXPECT_EQ(after.totalAnswered, 3);
}

TEST(EndRound, NewDayRestartsTodaysFlightTimeAndBadgesAreListed) {
    EndFixture f;
    auto s = f.stored();
    // Two days before kToday, so the stored 50 is dropped and only the minute from this round's 30
    // seconds remains.
    s.lastPlayedDay = year{2025} / March / 5;
    s.todayXp = 50;
    f.setStored(s);
    auto r = played(Subject::AIR_LAW, 1, {true});
    r.flightSecondsGained = 30;
    auto result = f.useCase.invoke(r).get();
    auto after = f.stored();
    EXPECT_EQ(after.todayXp, 1);
    EXPECT_EQ(after.lastPlayedDay, kToday);
    ASSERT_FALSE(result.newBadges.empty());
    for (const auto& b : result.newBadges) EXPECT_TRUE(after.unlockedBadgeIds.contains(b.id)) << b.id;
    EXPECT_TRUE(after.unlockedBadgeIds.contains("first-flight"));
    // Nothing new the second time.
    EXPECT_TRUE(f.useCase.invoke(played(Subject::AIR_LAW, 1, {false})).get().newBadges.empty());
}

// The day function throws while the new state is being worked out. The store started empty and
// must still read as a default GameState, so no partial result was saved.
TEST(EndRound, FailingTransformStoresNothing) {
    Fixture f;
    EndRoundUseCase broken{f.state, domain::CheckBadgesUseCase{}, domain::TouchDailyStreakUseCase{},
                           []() -> year_month_day { throw std::runtime_error("no clock"); }};
    EXPECT_ANY_THROW(broken.invoke(played(Subject::AIR_LAW, 1, {true})).get());
    EXPECT_EQ(f.stored(), GameState{});
}
