/*
 * Checks how an XP total maps to a rating and to the one after it. The first test pins values
 * around the thresholds, and the second walks the ladder point by point and requires the two
 * lookups to agree.
 */
#include "core/domain/Rating.h"

#include <gtest/gtest.h>

#include "PrintRecords.h"

using namespace palomir::trainer::domain;

TEST(Rating, currentAndNextAtTheBoundaries) {
    struct Case { int xp; const char* current; const char* next; };
    // Below zero no threshold is reached: current falls back to student, and next is student too,
    // because 0 is the first threshold above -5.
    const Case cases[] = {
        {0, "student", "solo"},   {99, "student", "solo"}, {100, "solo", "ppl"},
        {300, "ppl", "night"},    {599, "ppl", "night"},   {1500, "cpl", "atpl"},
        {2499, "cpl", "atpl"},    {2500, "atpl", nullptr}, {1000000, "atpl", nullptr},
        {-5, "student", "student"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rating::current(c.xp).id, c.current) << c.xp;
        auto next = Rating::next(c.xp);
        if (c.next)
            EXPECT_EQ(next.value().id, c.next) << c.xp;
        else
            EXPECT_FALSE(next) << c.xp;
    }
}

TEST(Rating, currentIsTheEntryBeforeNextOnTheWholeLadder) {
    const auto& all = Rating::ALL();
    ASSERT_EQ(all.size(), 7u);
    // Going past 2500 makes the loop also cover the top rating, which has no next.
    for (int xp = 0; xp <= 2600; ++xp) {
        auto next = Rating::next(xp);
        if (!next) {
            EXPECT_EQ(Rating::current(xp), all.back());
            continue;
        }
        auto it = std::find(all.begin(), all.end(), *next);
        ASSERT_NE(it, all.begin());
        EXPECT_EQ(Rating::current(xp), *(it - 1)) << xp;
    }
    EXPECT_EQ(all[6].toString(), "Rating(id=atpl, name=ATPL Captain, minXp=2500, colorHex=#E8302A, icon=\u272A\u272A)");
}
