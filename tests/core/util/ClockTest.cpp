/*
 * Checks that a fixed clock adds its offset before it takes the date, using an instant half an
 * hour before midnight UTC.
 */
#include "core/util/Clock.h"

#include <gtest/gtest.h>

using namespace palomir::trainer;
using namespace std::chrono;

TEST(Clock, localDateFollowsOffsetAcrossMidnight) {
    struct Case { const char* name; seconds offset; year_month_day expected; };
    // 2024-02-28T23:30:00Z
    const auto at = sys_days{2024y / February / 28} + 23h + 30min;
    // One hour east it is 00:30 on the 29th; five hours west it is 18:30, still the 28th.
    const Case cases[] = {
        {"utc", 0s, 2024y / February / 28},
        {"east", 3600s, 2024y / February / 29},   // leap day in local time
        {"west", -3600s * 5, 2024y / February / 28},
    };
    for (const auto& c : cases) {
        FixedClock clock(at, c.offset);
        EXPECT_EQ(clock.today(), c.expected) << c.name;
    }
}
