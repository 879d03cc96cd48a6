/*
 * Exercises the quiz round as a value that is passed in and returned changed. The answer use case
 * scores a pick and marks the round as answered; the advance use case then moves to the next
 * question or finishes. Most tests build a small round, change a few fields, run one step and
 * compare the whole result with an edited copy of the input. The rest cover the gem and seconds
 * rules, the refusals with their messages, and the derived values, hashing and text forms.
 */
#include "core/domain/Errors.h"
#include "core/domain/Round.h"

#include <unordered_set>

#include <gtest/gtest.h>

#include "PrintRecords.h"

using namespace palomir::trainer::domain;

namespace {

// The correct index defaults to 1, so throughout the tests picking 1 is right and picking 0 is
// wrong.
Question question(const std::string& id, int correct = 1, Subject s = Subject::AIR_LAW) {
    return Question(id, s, correct, Translations{{"DE", QuestionText{"F" + id, {"a", "b", "c", "d"}}}});
}

// Question ids are the indexes as text, which makes two rounds built with the same arguments
// equal, as the hash and set checks need.
RoundState round(int questions, RoundMode mode = RoundMode::LEARN, int lives = 3) {
    RoundState r;
    r.subject = Subject::AIR_LAW;
    for (int i = 0; i < questions; ++i) r.questions.push_back(question(std::to_string(i)));
    r.lives = lives;
    r.timeLeft = r.timeTotal = 30.0f;
    r.roundPowerUps = PowerUps{1, 2, 1};
    r.mode = mode;
    return r;
}

const AnswerQuestionUseCase answer;
const AdvanceRoundUseCase advance;

}  // namespace

TEST(Scoring, rules) {
    struct Case { int streak; int gems; };
    // 5, 10 and 15 pay four gems. 0 and -5 are also multiples of five but stay at one, so the
    // bonus needs a positive streak.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{4, 1}, Case{5, 4}, Case{10, 4}, Case{15, 4}, Case{-5, 1}})
        EXPECT_EQ(Scoring::gemsForCorrectAnswer(c.streak), c.gems) << c.streak;
    EXPECT_EQ(Scoring::secondsForCorrectAnswer(false), 30);
    EXPECT_EQ(Scoring::secondsForCorrectAnswer(true), 60);
}

TEST(AnswerQuestion, correctAnswersByStreakAndMode) {
    struct Case {
        RoundMode mode; int streakBefore; bool doubleXp;
        std::optional<std::string> message; int gems; int seconds;
    };
    // Gems and messages depend on the streak after this answer: 4 before becomes 5 and pays 4
    // gems. 14 becomes 15, which pays the same 4 but has no message. Exam mode pays the same gems
    // and stays silent.
    const Case cases[] = {
        {RoundMode::LEARN, 0, false, std::nullopt, 1, 30},
        {RoundMode::LEARN, 2, false, "mascot.combo3", 1, 30},
        {RoundMode::LEARN, 4, false, "mascot.streak5", 4, 30},
        {RoundMode::LEARN, 9, false, "mascot.onFire", 4, 30},
        {RoundMode::LEARN, 14, false, std::nullopt, 4, 30},
        {RoundMode::EXAM, 4, false, std::nullopt, 4, 30},
        {RoundMode::EXAM, 2, false, std::nullopt, 1, 30},
        {RoundMode::LEARN, 0, true, std::nullopt, 1, 60},
    };
    for (const auto& c : cases) {
        RoundState r = round(3, c.mode);
        r.streak = c.streakBefore;
        // A best streak of 2 separates the two outcomes: from 0 the new streak is 1 and the best
        // stays 2, from 4 it is 5 and the best rises with it.
        r.bestStreak = 2;
        r.doubleXpArmed = c.doubleXp;
        // The totals start above zero so that overwriting them instead of adding would show: 100
        // plus 30 must give 130.
        r.flightSecondsGained = 100;
        r.gemsGained = 10;
        r.correct = 2;
        r.timeLeft = 3.5f;
        r.mascotMessage = "mascot.fifty";
        AnswerOutcome o = answer(r, 1);
        EXPECT_TRUE(o.wasCorrect);
        EXPECT_EQ(o.gemsDelta, c.gems) << c.streakBefore;
        EXPECT_EQ(o.flightSecondsDelta, c.seconds);
        // Starting from a copy of the input means that fields not edited below, such as lives,
        // timeLeft and doubleXpArmed, must come back unchanged.
        RoundState expected = r;
        expected.streak = c.streakBefore + 1;
        expected.bestStreak = std::max(2, c.streakBefore + 1);
        expected.flightSecondsGained = 100 + c.seconds;
        expected.gemsGained = 10 + c.gems;
        expected.correct = 3;
        expected.pickedIndex = 1;
        expected.status = RoundStatus::ANSWERED;
        // The old mascot.fifty message has to go even when the answer brings no new one.
        expected.mascotMessage = c.message;
        expected.answerLog = {true};
        EXPECT_EQ(o.updatedRound, expected) << c.streakBefore;
    }
}

TEST(AnswerQuestion, wrongAnswersAndTimeouts) {
    struct Case {
        const char* name; RoundMode mode; std::optional<int> chosen;
        int lives; std::optional<std::string> message;
    };
    // A miss costs a life only in learn mode, 3 to 2, and only a learn timeout sets a message. An
    // empty choice means that time ran out.
    const Case cases[] = {
        {"learn wrong", RoundMode::LEARN, 0, 2, std::nullopt},
        {"learn timeout", RoundMode::LEARN, std::nullopt, 2, "mascot.timeUp"},
        {"exam timeout", RoundMode::EXAM, std::nullopt, 3, std::nullopt},
        {"exam wrong", RoundMode::EXAM, 3, 3, std::nullopt},
        {"out of range", RoundMode::LEARN, 7, 2, std::nullopt},
        {"negative", RoundMode::LEARN, -1, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        RoundState r = round(3, c.mode);
        r.streak = 4;
        r.bestStreak = 6;
        r.correct = 4;
        r.doubleXpArmed = true;
        r.mascotMessage = "mascot.combo3";
        AnswerOutcome o = answer(r, c.chosen);
        EXPECT_FALSE(o.wasCorrect) << c.name;
        EXPECT_EQ(o.flightSecondsDelta, 0);
        EXPECT_EQ(o.gemsDelta, 0);
        // The best streak of 6 and the 4 correct answers are left alone in the copy, so a miss may
        // reset only the running streak.
        RoundState expected = r;
        expected.lives = c.lives;
        expected.streak = 0;
        // The pick is stored as it came, so 7 and -1 stay in the state without clamping. Code that
        // uses pickedIndex as an option index has to allow for that.
        expected.pickedIndex = c.chosen;
        expected.status = RoundStatus::ANSWERED;
        expected.mascotMessage = c.message;
        expected.answerLog = {false};
        EXPECT_EQ(o.updatedRound, expected) << c.name;
    }
}

TEST(AnswerQuestion, eliminatedOptionCountsAsWrong) {
    RoundState r = round(2);
    r.eliminated = {1, 2};  // even if the correct option were listed
    EXPECT_FALSE(answer(r, 1).wasCorrect);
    // With option 1 no longer eliminated, the same pick counts as right again. The input round is
    // still active here because answering returns a new state and leaves r alone.
    r.eliminated = {0, 2};
    EXPECT_FALSE(answer(r, 0).wasCorrect);
    EXPECT_TRUE(answer(r, 1).wasCorrect);
}

TEST(AnswerQuestion, refusesWithoutQuestionOrWhenNotActive) {
    struct Case { const char* name; RoundState r; const char* message; };
    RoundState answered = answer(round(2), 1).updatedRound;
    RoundState pastEnd = round(2);
    pastEnd.index = 2;
    RoundState negative = round(2);
    negative.index = -1;
    // Both refusal reasons apply to this round. The expected message shows that the missing
    // question is checked before the status.
    RoundState finishedPastEnd = pastEnd.withStatus(RoundStatus::FINISHED);
    const Case cases[] = {
        {"answered twice", answered, "Round is not active"},
        {"finished", round(2).withStatus(RoundStatus::FINISHED), "Round is not active"},
        {"past the end", pastEnd, "No current question"},
        {"negative index", negative, "No current question"},
        {"no question comes first", finishedPastEnd, "No current question"},
        {"empty round", round(0), "No current question"},
    };
    for (const auto& c : cases) {
        try {
            answer(c.r, 1);
            // Reached only if nothing was thrown; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << c.name;
        } catch (const StateError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
    // Callers that catch the standard logic_error also get this refusal.
    EXPECT_THROW(answer(answered, 1), std::logic_error);
}

TEST(AdvanceRound, movesOnOrFinishes) {
    RoundState r = round(3);
    r.doubleXpArmed = true;
    r.eliminated = {0, 2};
    r.roundPowerUps = {1, 0, 0};
    // The clock is lowered to 4 seconds first, so the 30 expected after advancing proves a refill
    // and not just an untouched value.
    r = answer(r.withTimeLeft(4.0f), 1).updatedRound;
    RoundState next = advance(r);
    EXPECT_EQ(next.index, 1);
    EXPECT_EQ(next.timeLeft, 30.0f);
    EXPECT_EQ(next.pickedIndex, std::nullopt);
    EXPECT_EQ(next.status, RoundStatus::ACTIVE);
    EXPECT_TRUE(next.eliminated.empty());
    EXPECT_EQ(next.mascotMessage, std::nullopt);
    EXPECT_TRUE(next.doubleXpArmed);
    EXPECT_EQ(next.roundPowerUps, (PowerUps{1, 0, 0}));
    EXPECT_EQ(next.answerLog, std::vector<bool>{true});
    EXPECT_EQ(answer(next, 1).flightSecondsDelta, 60);  // still armed on the next question

    // From the last question: finished, everything else kept.
    RoundState last = round(2);
    last.index = 1;
    // Answering wrongly leaves no message, so one is put in by hand. The comparison below then
    // shows that finishing keeps it, whereas moving to a next question clears it.
    last = answer(last, 0).updatedRound.withMascotMessage(std::string("mascot.timeUp"));
    RoundState done = advance(last);
    EXPECT_EQ(done, last.withStatus(RoundStatus::FINISHED));

    // Out of lives: answered but already finished; advancing keeps the index.
    RoundState dying = round(5, RoundMode::LEARN, 1);
    RoundState dead = answer(dying, 0).updatedRound;
    EXPECT_EQ(dead.lives, 0);
    EXPECT_EQ(dead.status, RoundStatus::ANSWERED);
    EXPECT_TRUE(dead.isFinished());
    RoundState over = advance(dead);
    EXPECT_EQ(over.status, RoundStatus::FINISHED);
    EXPECT_EQ(over.index, 0);

    // Advancing an active round skips its question without an answer.
    RoundState skipped = advance(round(3));
    EXPECT_EQ(skipped.index, 1);
    EXPECT_TRUE(skipped.answerLog.empty());
}

TEST(RoundState, derivedValuesAndTextForm) {
    RoundState empty = round(0);
    EXPECT_EQ(empty.currentQuestion(), nullptr);
    EXPECT_EQ(empty.totalQuestions(), 0);
    // A round without questions counts as finished although its status is still ACTIVE.
    EXPECT_TRUE(empty.isFinished());
    RoundState r = round(2);
    EXPECT_EQ(r.currentQuestion()->id(), "0");
    EXPECT_FALSE(r.isFinished());
    EXPECT_TRUE(r.withStatus(RoundStatus::FINISHED).isFinished());
    EXPECT_EQ(std::hash<RoundState>{}(r), std::hash<RoundState>{}(round(2)));
    // Three rounds go in, but the first two are equal, so two remain. This needs the hash and the
    // equality to agree.
    std::unordered_set<RoundState> set{r, round(2), round(1)};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ((RoundConfig{30, 8, 3, RoundMode::EXAM}).toString(),
              "RoundConfig(timerSeconds=30, roundLength=8, initialLives=3, mode=EXAM)");
    // The text form is compared exactly: absent values print as null and whole floats keep one
    // decimal, as in 30.0.
    const std::string text = round(0).toString();
    EXPECT_EQ(text,
              "RoundState(subject=AIR_LAW, questions=[], index=0, lives=3, streak=0, bestStreak=0, "
              "flightSecondsGained=0, gemsGained=0, correct=0, timeLeft=30.0, timeTotal=30.0, "
              "pickedIndex=null, status=ACTIVE, eliminated=[], doubleXpArmed=false, "
              "roundPowerUps=PowerUps(freeze=1, fifty=2, doubleXp=1), mascotMessage=null, mode=LEARN, "
              "answerLog=[])");
    // The fields are filled by position, so reordering the struct would change what these numbers
    // mean. The passed flag is supplied here, not worked out from 6 of 8.
    RoundResult result{std::nullopt, 6, 8, 2, 4, 180, 6, {}, RoundMode::EXAM, true};
    EXPECT_EQ(result.toString(),
              "RoundResult(subject=null, correct=6, answered=8, livesRemaining=2, bestStreak=4, "
              "flightSecondsGained=180, gemsGained=6, newBadges=[], mode=EXAM, passed=true)");
    EXPECT_EQ(RoundResult::EXAM_PASS_PERCENT, 75);
}
