/*
 * Pins how the player record is read from JSON, written back, compared and printed. Absent members
 * take the record's defaults, present ones are checked for type and range, and one bad member
 * fails the whole read with an error that names its path. Reader and writer depend on the same
 * defaults, because the short written form leaves out members that hold them.
 */
#include "core/domain/GameState.h"

#include <gtest/gtest.h>

#include "PrintRecords.h"

using namespace palomir::trainer;
using namespace palomir::trainer::domain;
using namespace std::chrono;

namespace {

// Turns the outcome into one string that a table row can compare. Only JsonError is caught, so an
// exception of another kind escapes and fails the test.
std::string messageOf(std::string_view text) {
    try {
        GameState::fromJsonText(text);
    } catch (const JsonError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(GameState, defaultsEqualTheEmptyObject) {
    const GameState d;
    EXPECT_EQ(d.dailyStreak, 1);
    EXPECT_EQ(d.dailyGoalXp, 30);
    EXPECT_EQ(d.powerUps(), (PowerUps{1, 2, 1}));
    EXPECT_FALSE(d.lastPlayedDay);
    EXPECT_EQ(GameState::fromJsonText("{}"), d);
}

TEST(GameState, writerWithAndWithoutDefaults) {
    const GameState d;
    const std::string all = GameState::toJsonText(d);
    // The full text fixes the member order and shows that an unset day is written as null and
    // empty collections are kept.
    EXPECT_EQ(all,
              R"({"totalXp":0,"totalAnswered":0,"totalCorrect":0,"gems":0,"bestStreak":0,"dailyStreak":1,)"
              R"("lastPlayedDay":null,"todayXp":0,"dailyGoalXp":30,"unlockedBadgeIds":[],"perSubject":{},)"
              R"("freeze":1,"fifty":2,"doubleXp":1})");
    // Each member holds its default here, so nothing is left to write.
    EXPECT_EQ(GameState::toJsonText(d, JsonDefaults::Omit), "{}");
    EXPECT_EQ(GameState::fromJsonText(all), d);
}

TEST(GameState, roundTripsAFullRecord) {
    GameState s;
    s.totalXp = 310;
    s.gems = -4;
    s.lastPlayedDay = 2025y / March / 7;
    s.unlockedBadgeIds = {"first-flight", "theme-stealth"};
    // METEOROLOGY goes in first so that the text below can prove the map is written in insertion
    // order, not in some order of the subjects.
    s.perSubject.put(Subject::METEOROLOGY, {8, 6});
    s.perSubject.put(Subject::AIR_LAW, {0, 0});
    // Zero differs from the default of 1, so the short form must still write it; left out, it
    // would read back as 1.
    s.freeze = 0;
    const std::string text = GameState::toJsonText(s);
    EXPECT_NE(text.find(R"("lastPlayedDay":"2025-03-07")"), std::string::npos);
    EXPECT_NE(text.find(R"("perSubject":{"METEOROLOGY":{"answered":8,"correct":6},"AIR_LAW":{"answered":0,"correct":0}})"),
              std::string::npos);
    EXPECT_EQ(GameState::fromJsonText(text), s);
    EXPECT_EQ(GameState::fromJsonText(GameState::toJsonText(s, JsonDefaults::Omit)), s);
    // Record equality ignores the order of the ids, so the order needs its own check.
    EXPECT_EQ(GameState::fromJsonText(text).unlockedBadgeIds.items(),
              (std::vector<std::string>{"first-flight", "theme-stealth"}));
}

TEST(GameState, missingMembersTakeTheirDefaultsNotZero) {
    GameState s = GameState::fromJsonText(R"({"gems":5,"unknown":{"x":[1,2]},"totalXp":3})");
    GameState expected;
    expected.gems = 5;
    expected.totalXp = 3;
    EXPECT_EQ(s, expected);
    // An explicit zero is kept; only an absent member becomes 1.
    EXPECT_EQ(GameState::fromJsonText(R"({"dailyStreak":0})").dailyStreak, 0);
    GameState partial = GameState::fromJsonText(R"({"totalXp":1,"doubleXp":0})");
    EXPECT_EQ(partial.dailyStreak, 1);
    EXPECT_EQ(partial.freeze, 1);
    EXPECT_EQ(partial.fifty, 2);
    // The fallback {9, 9} would show up if the entry were missing. Getting {0, 0} proves that an
    // empty object still creates an entry, with both counts at zero.
    EXPECT_EQ(GameState::fromJsonText(R"({"perSubject":{"NAVIGATION":{}}})").perSubject.getOr(Subject::NAVIGATION, {9, 9}),
              (SubjectStats{0, 0}));
    // A repeated id is dropped and the first occurrence keeps its place.
    EXPECT_EQ(GameState::fromJsonText(R"({"unlockedBadgeIds":["a","b","a"]})").unlockedBadgeIds.items(),
              (std::vector<std::string>{"a", "b"}));
}

TEST(GameState, badTextsFailAsAWhole) {
    struct Case { const char* text; const char* message; };
    // The first two rows lie one step outside the 32-bit range. "2025-02-30" has the right shape
    // but is no calendar day, while "2025-3-7" lacks the leading zeros. Nested faults carry the
    // subject or the array index in their path.
    const Case cases[] = {
        {R"({"gems":2147483648})", "GameState.gems: expected a 32-bit integer, got 2147483648"},
        {R"({"totalXp":-2147483649})", "GameState.totalXp: expected a 32-bit integer, got -2147483649"},
        {R"({"gems":1.5})", "GameState.gems: expected a 32-bit integer, got 1.5"},
        {R"({"gems":"5"})", "GameState.gems: expected a 32-bit integer, got a string"},
        {R"({"gems":null})", "GameState.gems: expected a 32-bit integer, got null"},
        {R"({"lastPlayedDay":"2025-02-30"})", "GameState.lastPlayedDay: expected a date as yyyy-MM-dd, got \"2025-02-30\""},
        {R"({"lastPlayedDay":"2025-3-7"})", "GameState.lastPlayedDay: expected a date as yyyy-MM-dd, got \"2025-3-7\""},
        {R"({"lastPlayedDay":20250307})", "GameState.lastPlayedDay: expected a string, got 20250307"},
        {R"({"perSubject":{"LAW":{"answered":1}}})", "GameState.perSubject: unknown subject \"LAW\""},
        {R"({"perSubject":{"AIR_LAW":{"answered":4294967296}}})",
         "GameState.perSubject.AIR_LAW.answered: expected a 32-bit integer, got 4294967296"},
        {R"({"perSubject":[]})", "GameState.perSubject: expected an object, got an array"},
        {R"({"unlockedBadgeIds":[1]})", "GameState.unlockedBadgeIds[0]: expected a string, got 1"},
        {R"([])", "GameState: expected an object, got an array"},
        {R"({"gems":1)", nullptr},
    };
    for (const auto& c : cases) {
        // A row without a message is text that breaks off early; there only the error type is
        // checked, not the wording.
        if (c.message)
            EXPECT_EQ(messageOf(c.text), c.message) << c.text;
        else
            EXPECT_THROW(GameState::fromJsonText(c.text), JsonError) << c.text;
    }
    EXPECT_EQ(GameState::fromJsonText(R"({"lastPlayedDay":"2024-02-29"})").lastPlayedDay,
              year_month_day{2024y / February / 29});
}

TEST(GameState, equalityIgnoresTheOrderOfSetAndMap) {
    GameState a, b;
    a.unlockedBadgeIds = {"x", "y"};
    b.unlockedBadgeIds = {"y", "x"};
    a.perSubject = {{Subject::AIR_LAW, {1, 1}}, {Subject::NAVIGATION, {2, 0}}};
    b.perSubject = {{Subject::NAVIGATION, {2, 0}}, {Subject::AIR_LAW, {1, 1}}};
    EXPECT_EQ(a, b);
    // Equal records must hash alike, so the hash may not depend on the order of ids or subjects
    // either.
    EXPECT_EQ(std::hash<GameState>{}(a), std::hash<GameState>{}(b));
    // This replaces the existing entry, leaving one fewer correct answer as the only difference.
    b.perSubject.put(Subject::AIR_LAW, {1, 0});
    EXPECT_NE(a, b);
}

TEST(GameState, derivedValues) {
    GameState s;
    EXPECT_EQ(s.overallAccuracy(), 0.0f);
    s.totalAnswered = 4;
    s.totalCorrect = 3;
    EXPECT_FLOAT_EQ(s.overallAccuracy(), 0.75f);
    EXPECT_EQ((SubjectStats{4, 3}).accuracy(), 0.75f);
    // With no answers the accuracy is 0 whatever the correct count says, which avoids a division
    // by zero.
    EXPECT_EQ((SubjectStats{0, 3}).accuracy(), 0.0f);
    struct Case { int xp; const char* rating; bool hasNext; };
    // A rating starts exactly at its threshold: 99 is still student and 100 is solo. From 2500 on
    // the last rating is reached and no next one exists.
    for (const Case& c : {Case{0, "student", true}, Case{99, "student", true}, Case{100, "solo", true},
                          Case{2500, "atpl", false}, Case{9000, "atpl", false}}) {
        s.totalXp = c.xp;
        EXPECT_EQ(s.rating().id, c.rating) << c.xp;
        EXPECT_EQ(s.nextRating().has_value(), c.hasNext) << c.xp;
    }
    GameState z = s.withPowerUps({0, 0, 0});
    EXPECT_EQ(z.powerUps(), (PowerUps{0, 0, 0}));
    // With the three counts put back the copy must equal the source, which shows that withPowerUps
    // touched nothing else.
    z.freeze = s.freeze;
    z.fifty = s.fifty;
    z.doubleXp = s.doubleXp;
    EXPECT_EQ(z, s);
    EXPECT_EQ(s.withPowerUps({-2, 7, 0}).freeze, -2);  // taken unchanged
}

TEST(GameState, textForm) {
    GameState s;
    s.lastPlayedDay = 2025y / March / 7;
    s.perSubject.put(Subject::AIR_LAW, {2, 1});
    EXPECT_EQ(s.toString(),
              "GameState(totalXp=0, totalAnswered=0, totalCorrect=0, gems=0, bestStreak=0, dailyStreak=1, "
              "lastPlayedDay=2025-03-07, todayXp=0, dailyGoalXp=30, unlockedBadgeIds=[], "
              "perSubject={AIR_LAW=SubjectStats(answered=2, correct=1)}, freeze=1, fifty=2, doubleXp=1)");
    // An unset day is printed as null.
    EXPECT_NE(GameState{}.toString().find("lastPlayedDay=null"), std::string::npos);
}
