/*
 * Holds the badge table and awards from it. Each entry pairs its texts with a function that turns
 * a GameState into a current value and a target, and the award check compares the two for every
 * badge not yet held. The caller gets a new state plus the list of fresh badges; the input stays
 * as it was.
 */
#include "core/domain/Badge.h"

#include <algorithm>

#include "core/util/TextForm.h"

namespace palomir::trainer::domain {

float BadgeProgress::fraction() const {
    // Keeps the division below away from a zero target.
    if (target < 1) return 0.0f;
    // Both casts are needed, as integer division would give 0 for 3 of 5 instead of 0.6. The clamp
    // turns 7 of 5 into 1.
    return std::clamp(static_cast<float>(current) / static_cast<float>(target), 0.0f, 1.0f);
}

std::string BadgeProgress::toString() const {
    return textform::Fields("BadgeProgress").add("current", current).add("target", target).str();
}

namespace {

// Counts subjects with at least one answer, right or wrong. A subject without an entry, or with an
// entry still at zero, is not counted.
std::int32_t subjectsTouched(const GameState& s) {
    std::int32_t n = 0;
    for (Subject subject : subjectEntries()) {
        const SubjectStats* st = s.perSubject.find(subject);
        if (st && st->answered >= 1) ++n;
    }
    return n;
}

}  // namespace

// The vector is allocated once and deliberately never deleted, so references to it stay valid even
// while other statics are destroyed at exit. The lambdas capture nothing, which is what lets them
// convert to the plain function pointer ProgressFn. The last entry equates 5 hours with 300 XP,
// that is one XP per minute.
const std::vector<Badge>& Badge::ALL() {
    static const auto& all = *new std::vector<Badge>{
        {"first-flight", "Erster Flug", "Beantworte 1 Frage",
         [](const GameState& s) { return BadgeProgress{s.totalAnswered, 1}; }},
        {"first-correct", "Erstes Solo", "1 Frage richtig",
         [](const GameState& s) { return BadgeProgress{s.totalCorrect, 1}; }},
        {"hot-streak-5", "Lauf", "5er-Serie",
         [](const GameState& s) { return BadgeProgress{s.bestStreak, 5}; }},
        {"hot-streak-10", "Volle Schubkraft", "10er-Serie",
         [](const GameState& s) { return BadgeProgress{s.bestStreak, 10}; }},
        {"cross-country", "Überlandflug", "50 Fragen beantwortet",
         [](const GameState& s) { return BadgeProgress{s.totalAnswered, 50}; }},
        {"century", "Hundert", "100 Fragen richtig",
         [](const GameState& s) { return BadgeProgress{s.totalCorrect, 100}; }},
        {"all-subjects", "Allrounder", "Jedes Fach berührt",
         [](const GameState& s) {
             // The target follows the number of subjects, so adding a subject raises the bar for
             // this badge.
             return BadgeProgress{subjectsTouched(s), static_cast<std::int32_t>(SUBJECT_COUNT)};
         }},
        {"daily-3", "Disziplin", "3 Tage in Folge",
         [](const GameState& s) { return BadgeProgress{s.dailyStreak, 3}; }},
        {"daily-7", "Wochenpilot", "7 Tage in Folge",
         [](const GameState& s) { return BadgeProgress{s.dailyStreak, 7}; }},
        {"ppl-rating", "PPL erreicht", "5 h Flugzeit geloggt",
         [](const GameState& s) { return BadgeProgress{s.totalXp, 300}; }},
    };
    return all;
}

// Returns a copy of the table entry, or nothing for an unknown id.
std::optional<Badge> Badge::byId(std::string_view id) {
    for (const auto& b : ALL())
        if (b.id == id) return b;
    return std::nullopt;
}

std::string Badge::toString() const {
    return textform::Fields("Badge")
        .add("id", id)
        .add("name", name)
        .add("description", description)
        .add("progress", std::string("<function>"))
        .str();
}

std::string BadgeCheckResult::toString() const {
    return textform::Fields("BadgeCheckResult")
        .add("state", state)
        .add("newlyUnlocked", newlyUnlocked)
        .str();
}

BadgeCheckResult CheckBadgesUseCase::invoke(const GameState& input) const {
    InsertionOrderedSet<std::string> ids = input.unlockedBadgeIds;
    std::vector<Badge> awarded;
    for (const auto& badge : Badge::ALL()) {
        // A held badge is skipped before it is measured, so it stays held even if its value falls
        // again, as dailyStreak does after a missed day.
        if (ids.contains(badge.id)) continue;
        // Measured on the input: badges awarded in this loop change nothing.
        if (badge.progress(input).done()) {
            awarded.push_back(badge);
            ids.insert(badge.id);
        }
    }
    // Everything but the set of badge ids is carried over unchanged.
    GameState state = input;
    state.unlockedBadgeIds = std::move(ids);
    return BadgeCheckResult{std::move(state), std::move(awarded)};
}

}  // namespace palomir::trainer::domain
