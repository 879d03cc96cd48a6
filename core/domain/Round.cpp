/*
 * Carries out the two steps that move a quiz round forward and renders the round types as text.
 * Answering turns an ACTIVE round into an ANSWERED one with score, streak, lives and log updated;
 * advancing then either opens the next question or marks the round FINISHED. Both steps edit a
 * copy, so a caller must keep the returned round in place of the one it passed in. Losing the last
 * life does not set FINISHED by itself: the status changes only when the round is advanced.
 */
#include "core/domain/Round.h"

#include <algorithm>

#include "core/domain/Errors.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::domain {

std::string toString(RoundMode m) { return m == RoundMode::LEARN ? "LEARN" : "EXAM"; }

std::string toString(RoundStatus s) {
    switch (s) {
        case RoundStatus::ACTIVE: return "ACTIVE";
        case RoundStatus::ANSWERED: return "ANSWERED";
        case RoundStatus::FINISHED: return "FINISHED";
    }
    // Reached only by a value outside the three enumerators; the switch has no default case.
    return "";
}

std::string RoundConfig::toString() const {
    return textform::Fields("RoundConfig")
        .add("timerSeconds", timerSeconds)
        .add("roundLength", roundLength)
        .add("initialLives", initialLives)
        .add("mode", mode)
        .str();
}

// The pointer leads into this round's own question list, so it must not outlive the round or a
// change to that list.
const Question* RoundState::currentQuestion() const {
    // The negative test has to come before the cast, which would turn -1 into a huge position.
    if (index < 0 || index >= totalQuestions()) return nullptr;
    return &questions[static_cast<std::size_t>(index)];
}

// Can be true while status is still ANSWERED, for example right after the last life is lost. A
// round with no questions counts as finished at index 0.
bool RoundState::isFinished() const {
    return status == RoundStatus::FINISHED || lives < 1 || index >= totalQuestions();
}

RoundState RoundState::withStatus(RoundStatus s) const {
    RoundState r = *this;
    r.status = s;
    return r;
}

RoundState RoundState::withTimeLeft(float t) const {
    RoundState r = *this;
    r.timeLeft = t;
    return r;
}

RoundState RoundState::withMascotMessage(std::optional<std::string> m) const {
    RoundState r = *this;
    // An empty m clears the message.
    r.mascotMessage = std::move(m);
    return r;
}

// A new field has to be added by hand here and in the hash at the end; the defaulted operator==
// picks it up on its own.
std::string RoundState::toString() const {
    return textform::Fields("RoundState")
        .add("subject", subject)
        .add("questions", questions)
        .add("index", index)
        .add("lives", lives)
        .add("streak", streak)
        .add("bestStreak", bestStreak)
        .add("flightSecondsGained", flightSecondsGained)
        .add("gemsGained", gemsGained)
        .add("correct", correct)
        .add("timeLeft", timeLeft)
        .add("timeTotal", timeTotal)
        .add("pickedIndex", pickedIndex)
        .add("status", status)
        .add("eliminated", eliminated)
        .add("doubleXpArmed", doubleXpArmed)
        .add("roundPowerUps", roundPowerUps)
        .add("mascotMessage", mascotMessage)
        .add("mode", mode)
        .add("answerLog", answerLog)
        .str();
}

std::string AnswerOutcome::toString() const {
    return textform::Fields("AnswerOutcome")
        .add("updatedRound", updatedRound)
        .add("wasCorrect", wasCorrect)
        .add("flightSecondsDelta", flightSecondsDelta)
        .add("gemsDelta", gemsDelta)
        .str();
}

std::string RoundResult::toString() const {
    return textform::Fields("RoundResult")
        .add("subject", subject)
        .add("correct", correct)
        .add("answered", answered)
        .add("livesRemaining", livesRemaining)
        .add("bestStreak", bestStreak)
        .add("flightSecondsGained", flightSecondsGained)
        .add("gemsGained", gemsGained)
        .add("newBadges", newBadges)
        .add("mode", mode)
        .add("passed", passed)
        .str();
}

AnswerOutcome AnswerQuestionUseCase::invoke(const RoundState& round,
                                            std::optional<std::int32_t> chosenIndex) const {
    // Points into round, not into the copy made below, so changes to next leave it valid.
    const Question* question = round.currentQuestion();
    if (!question) throw StateError("No current question");
    if (round.status != RoundStatus::ACTIVE) throw StateError("Round is not active");

    const bool learn = round.mode == RoundMode::LEARN;
    RoundState next = round;
    next.pickedIndex = chosenIndex;
    next.status = RoundStatus::ANSWERED;
    // Out-of-range and eliminated options can never equal the correct index.
    const bool correct = chosenIndex && *chosenIndex == question->correctIndex() &&
                         !round.eliminated.contains(*chosenIndex);
    if (correct) {
        // The streak includes this answer, so going from 4 to 5 earns the 4 gems of a fifth answer
        // and, in LEARN mode, the STREAK5 message.
        const std::int32_t streak = round.streak + 1;
        const std::int32_t seconds = Scoring::secondsForCorrectAnswer(round.doubleXpArmed);
        const std::int32_t gems = Scoring::gemsForCorrectAnswer(streak);
        // Stays empty at other streak lengths and in EXAM mode; assigning it below then wipes the
        // previous message.
        std::optional<std::string> message;
        if (learn) {
            if (streak == 3) message = mascot::COMBO3;
            else if (streak == 10) message = mascot::ON_FIRE;
            else if (streak == 5) message = mascot::STREAK5;
        }
        next.streak = streak;
        next.bestStreak = std::max(round.bestStreak, streak);
        next.flightSecondsGained = round.flightSecondsGained + seconds;
        next.gemsGained = round.gemsGained + gems;
        next.correct = round.correct + 1;
        next.mascotMessage = std::move(message);
        next.answerLog.push_back(true);
        // The deltas are already part of the totals in the returned round.
        return AnswerOutcome{std::move(next), true, seconds, gems};
    }
    // Only LEARN rounds pay with a life; bestStreak is left alone in both modes.
    if (learn) next.lives = round.lives - 1;
    next.streak = 0;
    // A time-out in LEARN mode gets its own message; a wrong pick clears the old one.
    next.mascotMessage =
        !chosenIndex && learn ? std::optional<std::string>(mascot::TIME_UP) : std::nullopt;
    next.answerLog.push_back(false);
    return AnswerOutcome{std::move(next), false, 0, 0};
}

RoundState AdvanceRoundUseCase::invoke(const RoundState& round) const {
    // The sum is widened so that index + 1 cannot overflow. With 10 questions, index 9 gives 10 >=
    // 10 and finishes; index 8 moves on. A finished round keeps its index and pickedIndex.
    if (round.lives < 1 || static_cast<std::int64_t>(round.index) + 1 >= round.totalQuestions())
        return round.withStatus(RoundStatus::FINISHED);
    RoundState next = round;
    // Only per-question state is reset from here on. Totals, streak, doubleXpArmed, roundPowerUps
    // and answerLog carry over.
    next.index = round.index + 1;
    next.timeLeft = round.timeTotal;
    next.pickedIndex.reset();
    next.status = RoundStatus::ACTIVE;
    next.eliminated.clear();
    next.mascotMessage.reset();
    return next;
}

}  // namespace palomir::trainer::domain

// Covers the same fields as the defaulted operator==, hashed in two groups that are then mixed.
std::size_t std::hash<palomir::trainer::domain::RoundState>::operator()(
    const palomir::trainer::domain::RoundState& r) const {
    using palomir::trainer::hashing::all;
    std::size_t a = all(r.subject, r.questions, r.index, r.lives, r.streak, r.bestStreak,
                        r.flightSecondsGained, r.gemsGained, r.correct, r.timeLeft);
    std::size_t b = all(r.timeTotal, r.pickedIndex, r.status, r.eliminated, r.doubleXpArmed,
                        r.roundPowerUps, r.mascotMessage, r.mode, r.answerLog);
    return palomir::trainer::hashing::mix(a, b);
}
