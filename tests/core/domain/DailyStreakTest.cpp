/*
 * Runs the daily streak step on a table of stored days, streaks and freezes and checks the
 * returned record. The next calendar day extends the streak, a gap is bridged by one freeze per
 * missed day, and a gap the stock cannot cover restarts the streak at 1.
 */
#include "core/domain/DailyStreak.h"

#include <gtest/gtest.h>

#include "PrintRecords.h"

using namespace palomir::trainer::domain;
using namespace std::chrono;

TEST(DailyStreak, touchTable) {
    struct Case {
        const char* name;
        std::optional<year_month_day> stored;
        int streak, freeze;
        year_month_day today;
        // When true the whole record must come back as it was, and the two expected numbers after
        // it are not read.
        bool unchanged;
        int newStreak, newFreeze;
    };
    // From March 1 to March 5 three days are missed. Five freezes leave 2 and the streak goes from
    // 4 to 5; two freezes are too few, so none is spent and the streak becomes 1. February 28 to
    // March 1 misses a day only in a leap year.
    const Case cases[] = {
        {"first touch", std::nullopt, 1, 1, 2025y / March / 9, false, 1, 1},
        {"same day", 2025y / March / 9, 4, 1, 2025y / March / 9, true, 0, 0},
        {"day before stored", 2025y / March / 9, 4, 1, 2025y / March / 8, true, 0, 0},
        {"two days before stored", 2025y / March / 9, 4, 1, 2025y / March / 7, false, 1, 1},
        {"next day", 2025y / March / 1, 4, 0, 2025y / March / 2, false, 5, 0},
        {"one missed, one freeze", 2025y / March / 1, 4, 1, 2025y / March / 3, false, 5, 0},
        {"three missed, two freezes", 2025y / March / 1, 4, 2, 2025y / March / 5, false, 1, 2},
        {"three missed, three freezes", 2025y / March / 1, 4, 3, 2025y / March / 5, false, 5, 0},
        {"three missed, five freezes", 2025y / March / 1, 4, 5, 2025y / March / 5, false, 5, 2},
        {"one missed, no freeze", 2025y / March / 1, 4, 0, 2025y / March / 3, false, 1, 0},
        {"negative freezes", 2025y / March / 1, 4, -1, 2025y / March / 3, false, 1, -1},
        {"leap year gap", 2024y / February / 28, 4, 0, 2024y / March / 1, false, 1, 0},
        {"leap year bridged", 2024y / February / 28, 4, 1, 2024y / March / 1, false, 5, 0},
        {"no leap day", 2025y / February / 28, 4, 0, 2025y / March / 1, false, 5, 0},
        {"new year", 2024y / December / 31, 4, 0, 2025y / January / 1, false, 5, 0},
        {"long pause", 2020y / January / 1, 9, 3, 2025y / January / 1, false, 1, 3},
    };
    const TouchDailyStreakUseCase touch;
    for (const auto& c : cases) {
        GameState s;
        s.lastPlayedDay = c.stored;
        s.dailyStreak = c.streak;
        s.freeze = c.freeze;
        // Non-zero values make both effects visible: a new day clears todayXp, while gems must be
        // carried over.
        s.todayXp = 12;
        s.gems = 77;
        GameState out = touch(s, c.today);
        if (c.unchanged) {
            EXPECT_EQ(out, s) << c.name;
            continue;
        }
        EXPECT_EQ(out.dailyStreak, c.newStreak) << c.name;
        EXPECT_EQ(out.freeze, c.newFreeze) << c.name;
        EXPECT_EQ(out.lastPlayedDay, c.today) << c.name;
        EXPECT_EQ(out.todayXp, 0) << c.name;
        EXPECT_EQ(out.gems, 77) << c.name;
    }
}
