/*
 * Checks the badge table, the way a badge measures a player record, and the step that awards
 * badges. Each badge compares a count taken from the record with a target, and the award step
 * returns the newly earned badges together with an updated copy of the record. Table order
 * matters, because awards are reported in it and the tests index into it.
 */
#include "core/domain/Badge.h"

#include <gtest/gtest.h>

#include "PrintRecords.h"

using namespace palomir::trainer::domain;

namespace {

std::vector<std::string> ids(const std::vector<Badge>& badges) {
    std::vector<std::string> out;
    for (const auto& b : badges) out.push_back(b.id);
    return out;
}

}  // namespace

TEST(BadgeProgress, doneAndFraction) {
    struct Case { int current, target; bool done; float fraction; };
    // A count at or above its target is done, so 0 of 0 and 4 of -1 both pass. Their fraction is
    // still 0, as a target of zero or less gives no usable ratio. Otherwise the ratio is held
    // within 0..1: 12 of 10 gives 1 and -2 of 5 gives 0.
    const Case cases[] = {
        {3, 7, false, 3.0f / 7.0f}, {12, 10, true, 1.0f}, {0, 0, true, 0.0f},
        {-2, 5, false, 0.0f},       {5, 5, true, 1.0f},   {4, -1, true, 0.0f},
    };
    for (const auto& c : cases) {
        BadgeProgress p{c.current, c.target};
        EXPECT_EQ(p.done(), c.done) << p.toString();
        EXPECT_FLOAT_EQ(p.fraction(), c.fraction) << p.toString();
    }
}

TEST(Badge, tableAndLookup) {
    const auto& all = Badge::ALL();
    // This must stop the test on failure, since the lines below index up to all[5].
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(ids(all), (std::vector<std::string>{"first-flight", "first-correct", "hot-streak-5",
                                                  "hot-streak-10", "cross-country", "century",
                                                  "all-subjects", "daily-3", "daily-7", "ppl-rating"}));
    EXPECT_EQ(Badge::byId("century"), all[5]);
    EXPECT_EQ(Badge::byId("Century"), std::nullopt);
    // A record may hold this id, as the award test shows, but the table has no badge for it.
    EXPECT_EQ(Badge::byId("theme-stealth"), std::nullopt);
    EXPECT_NE(all[0], all[1]);
    EXPECT_EQ(all[5].toString(), "Badge(id=century, name=Hundert, description=100 Fragen richtig, progress=<function>)");
}

TEST(Badge, measuresTheRecordGiven) {
    GameState s;
    s.dailyStreak = 3;
    EXPECT_TRUE(Badge::byId("daily-3")->isUnlocked(s));
    // The streak meets the target while the id is not yet held: unlocking is judged from the
    // quantities, not from the stored ids.
    EXPECT_FALSE(s.unlockedBadgeIds.contains("daily-3"));
    s.totalXp = 299;
    EXPECT_FALSE(Badge::byId("ppl-rating")->isUnlocked(s));
    s.totalXp = 300;
    EXPECT_TRUE(Badge::byId("ppl-rating")->isUnlocked(s));

    const Badge all = *Badge::byId("all-subjects");
    GameState t;
    // One wrong answer per subject is enough to count it, so nine entries of {1, 0} give 9 of 9.
    for (Subject subject : subjectEntries()) t.perSubject.put(subject, {1, 0});
    EXPECT_EQ(all.progress(t), (BadgeProgress{9, 9}));
    t.perSubject.put(Subject::COMMUNICATION, {0, 0});  // an entry with no answers does not count
    EXPECT_EQ(all.progress(t), (BadgeProgress{8, 9}));
}

TEST(CheckBadges, awardsInTableOrderAndKeepsEveryHeldId) {
    const CheckBadgesUseCase check;
    struct Case {
        const char* name;
        GameState input;
        std::vector<std::string> awarded;
        std::vector<std::string> idsAfter;
    };
    GameState fresh;
    GameState played;
    played.totalAnswered = 8;
    played.totalCorrect = 6;
    played.bestStreak = 5;
    GameState crossCountry;
    crossCountry.totalAnswered = 50;
    crossCountry.unlockedBadgeIds = {"first-flight", "theme-stealth"};
    GameState fallen;  // quantities fell below the target: nothing is taken away
    fallen.unlockedBadgeIds = {"century", "no-such-badge"};
    // Already held ids are not awarded again, and new ones go after them. The third record has 50
    // answers and holds first-flight, so only cross-country is reported, while the unknown
    // theme-stealth stays in place.
    const Case cases[] = {
        {"default record", fresh, {}, {}},
        {"first round", played, {"first-flight", "first-correct", "hot-streak-5"},
         {"first-flight", "first-correct", "hot-streak-5"}},
        {"held ids stay", crossCountry, {"cross-country"}, {"first-flight", "theme-stealth", "cross-country"}},
        {"never removes", fallen, {}, {"century", "no-such-badge"}},
    };
    for (const auto& c : cases) {
        BadgeCheckResult r = check(c.input);
        EXPECT_EQ(ids(r.newlyUnlocked), c.awarded) << c.name;
        EXPECT_EQ(r.state.unlockedBadgeIds.items(), c.idsAfter) << c.name;
        // With the input's ids put back, equality shows that the award step changed no other
        // field.
        GameState rest = r.state;
        rest.unlockedBadgeIds = c.input.unlockedBadgeIds;
        EXPECT_EQ(rest, c.input) << c.name;
    }
    EXPECT_EQ(check(fresh).state, fresh);
}
